#include "SideBySide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string FailureOf(std::size_t Count, unsigned Threads, const std::function<void(std::size_t)>& Step) {
    try {
        RunSideBySide(Count, Threads, Step);
    } catch (const std::runtime_error& Error) {
        return Error.what();
    }
    return "<none>";
}

TEST(SideBySideTest, EveryStepRunsOnceWhateverTheThreads) {
    for (const auto& [count, threads] :
         {std::pair<std::size_t, unsigned>{0, 4}, {1, 4}, {3, 3}, {40, 4}, {5, 0}}) {
        std::vector<std::atomic<int>> runs(count);
        EXPECT_EQ(FailureOf(count, threads, [&](std::size_t step) { ++runs[step]; }), "<none>");
        for (std::size_t step = 0; step < count; ++step)
            EXPECT_EQ(runs[step], 1) << count << " steps on " << threads << ", step " << step;
    }
}

// The error is that of the first failing step by its number, even when a later one fails first, and only
// once every step has ended: the caller's undo must not race a step still making something.
TEST(SideBySideTest, TheFirstFailingStepsErrorIsRaisedOnceAllHaveEnded) {
    std::atomic<bool> laterFailed = false;
    std::atomic<int> ended = 0;
    const std::string failure = FailureOf(8, 3, [&](std::size_t step) {
        struct TEnd {
            std::atomic<int>& Ended;
            ~TEnd() { ++Ended; }
        } end{ended};
        if (step == 1) {
            while (!laterFailed)
                std::this_thread::yield();
            throw std::runtime_error("step 1");
        }
        if (step == 5) {
            laterFailed = true;
            throw std::runtime_error("step 5");
        }
    });
    EXPECT_EQ(failure, "step 1");
    EXPECT_EQ(ended, 8);
}

} // namespace
