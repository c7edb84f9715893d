/*
 * Runs work(i) for each i below count on the calling thread and its helpers, which draw indexes
 * from one shared counter, and returns once the helpers are joined.
 */
#include "platform/in_flight.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vardeck::posix {

int ForEachInFlight(std::size_t count, std::size_t inFlight, const std::function<int(std::size_t)>& work) {
    std::vector<int> results(count, 0);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) results[i] = work(i);
    };
    // The caller works too: inFlight 8 with 3 items starts 2 helpers.
    const std::size_t helpers = std::min(inFlight, count) > 1 ? std::min(inFlight, count) - 1 : 0;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the calls are still all made.
    }
    worker();
    for (std::thread& thread : threads) thread.join();
    // The lowest index wins, not the earliest failure: 0, 5, 3 gives 5.
    for (int result : results)
        if (result != 0) return result;
    return 0;
}

}  // namespace vardeck::posix
