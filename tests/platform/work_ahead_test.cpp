#include "platform/work_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vardeck {
namespace {

// Items slow enough to start the threads, and quick ones the caller does alone,
// one at a time or in runs: every item is done once, before it is taken, never
// more than a window ahead.
TEST(WorkAhead, DoesEachItemOnceBeforeItIsTakenAndNoFurtherAheadThanTheWindow) {
    struct Case {
        const char* what;
        std::chrono::microseconds itemTakes;
        std::size_t count;
        std::size_t run = 1;
    };
    const Case cases[] = {{"slow items", std::chrono::microseconds(800), 60},
                          {"quick items", {}, 500},
                          {"none", {}, 0},
                          {"slow items, runs of 3", std::chrono::microseconds(800), 60, 3},
                          {"quick items, runs of 16 (more than the window)", {}, 500, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr std::size_t kWindow = 8;
        std::vector<std::atomic<int>> done(c.count);
        std::atomic<std::size_t> taken{0};
        std::atomic<bool> tooFarAhead{false};
        {
            WorkAhead work(c.count, 3, kWindow, [&](std::size_t i) {
                // The caller may be inside Take(taken), which made room for one more.
                if (i > taken.load() + kWindow) tooFarAhead = true;
                std::this_thread::sleep_for(c.itemTakes);
                ++done[i];
            }, c.run);
            for (std::size_t i = 0; i < c.count; ++i) {
                work.Take(i);
                EXPECT_EQ(done[i].load(), 1) << i;
                taken = i + 1;
            }
        }
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(done[i].load(), 1) << i;
        EXPECT_FALSE(tooFarAhead.load());
    }
}

TEST(WorkAhead, APauseWaitsForTheItemsUnderWayAndStartsNoOther) {
    for (const std::size_t run : {1, 4}) {
        SCOPED_TRACE(run);
        std::atomic<int> working{0};
        std::atomic<bool> workedDuringPause{false};
        std::atomic<bool> paused{false};
        WorkAhead work(200, 3, 50, [&](std::size_t) {
            ++working;
            if (paused) workedDuringPause = true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            --working;
        }, run);
        for (std::size_t i = 0; i < 200; ++i) {
            work.Take(i);
            if (i % 20 != 10) continue;
            const WorkAhead::Pause pause(work);
            paused = true;
            EXPECT_EQ(working.load(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            paused = false;
        }
        EXPECT_FALSE(workedDuringPause.load());
    }
}

}  // namespace
}  // namespace vardeck
