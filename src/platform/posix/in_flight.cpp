/*
 * Threads draw indexes from one shared atomic counter and store each result in its own slot, so no
 * lock is needed.
 */
#include "platform/posix/in_flight.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/work_ahead.h"

namespace vardeck::posix {

int ForEachInFlight(std::size_t count, std::size_t inFlight, const std::function<int(std::size_t)>& work) {
    std::vector<int> results(count, 0);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) results[i] = work(i);
    };
    // The calling thread works too: inFlight 8 with count 3 starts 2 helpers, and inFlight 0 or 1
    // starts none.
    const std::size_t helpers = std::min(inFlight, count) > 1 ? std::min(inFlight, count) - 1 : 0;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t) {
        // Fewer threads than asked: the calls are still all made.
        std::optional<std::thread> thread = ThreadIfPossible(worker);
        if (!thread) break;
        threads.push_back(std::move(*thread));
    }
    worker();
    // The helpers use this function's locals by reference, so they must end before results is
    // read.
    for (std::thread& thread : threads) thread.join();
    for (int result : results)
        if (result != 0) return result;
    return 0;
}

}  // namespace vardeck::posix
