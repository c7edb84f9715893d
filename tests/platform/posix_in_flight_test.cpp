#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/in_flight.h"

namespace vardeck::test {
namespace {

TEST(ForEachInFlight, MakesEveryCallOnceAndReportsTheLowestFailure) {
    struct Case {
        std::size_t count, inFlight;
        std::set<std::size_t> failing;  // each fails with its index + 100
        int result;
    };
    const Case cases[] = {
        {0, 16, {}, 0},
        {1, 16, {}, 0},
        {1000, 16, {}, 0},
        {1000, 1, {}, 0},
        {1000, 16, {999, 7, 500}, 107},  // every call made, also after a failure
        {3, 0, {2}, 102},                // no helper threads at all: still every call
    };
    for (const Case& c : cases) {
        std::mutex mutex;
        std::multiset<std::size_t> seen;
        const int result = posix::ForEachInFlight(c.count, c.inFlight, [&](std::size_t i) {
            const std::lock_guard<std::mutex> hold(mutex);
            seen.insert(i);
            return c.failing.count(i) ? static_cast<int>(i) + 100 : 0;
        });
        EXPECT_EQ(result, c.result) << c.count;
        ASSERT_EQ(seen.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
    }
}

TEST(ForEachInFlight, HasSeveralCallsUnderWayAtOnce) {
    std::atomic<int> underWay{0}, most{0};
    posix::ForEachInFlight(64, 8, [&](std::size_t) {
        const int now = ++underWay;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Held until a second call has come in, or long enough that one would have.
        for (int spin = 0; spin < 2000000 && most < 2; ++spin) std::this_thread::yield();
        --underWay;
        return 0;
    });
    EXPECT_GE(most.load(), 2);
}

}  // namespace
}  // namespace vardeck::test
