#include "WriterPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

namespace {

std::string FailureOf(TWriterPool& Pool) {
    try {
        Pool.Wait();
    } catch (const std::runtime_error& Error) {
        return Error.what();
    }
    return "<none>";
}

// The failure reported is the one a single thread taking the jobs in order would have met, even when a
// later job fails first.
TEST(WriterPoolTest, TheEarliestJobsFailureIsReportedOnceAllHaveEnded) {
    TWriterPool Pool(4);
    std::atomic<bool> SlowEnded = false;
    Pool.Run(1, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SlowEnded = true;
        throw std::runtime_error("job 0");
    });
    Pool.Run(1, [] { throw std::runtime_error("job 1"); });
    EXPECT_EQ(FailureOf(Pool), "job 0");
    EXPECT_TRUE(SlowEnded);
    // Once failed, the pool takes no more jobs and says why.
    bool Ran = false;
    EXPECT_THROW(Pool.Run(1, [&] { Ran = true; }), std::runtime_error);
    EXPECT_FALSE(Ran);
}

TEST(WriterPoolTest, TheBytesInFlightStayWithinTheBudget) {
    const std::size_t Budget = 64 * 1024, JobBytes = 10 * 1024;
    TWriterPool Pool(4, Budget);
    std::atomic<std::size_t> InFlight = 0, Peak = 0;
    std::atomic<int> Done = 0;
    for (int I = 0; I < 100; ++I) {
        // Counted from the caller's side, before the pool may start it, and back when it ends.
        const std::size_t Now = InFlight += JobBytes;
        for (std::size_t Seen = Peak; Now > Seen && !Peak.compare_exchange_weak(Seen, Now);) {
        }
        Pool.Run(JobBytes, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            InFlight -= JobBytes;
            ++Done;
        });
    }
    Pool.Wait();
    EXPECT_EQ(Done, 100);
    EXPECT_LE(Peak, Budget + JobBytes) << "the job about to be handed over, and what the budget holds";
}

TEST(WriterPoolTest, WithoutThreadsEachJobRunsAtOnce) {
    TWriterPool Pool(0);
    int Ran = 0;
    Pool.Run(1, [&] { ++Ran; });
    EXPECT_EQ(Ran, 1);
    EXPECT_THROW(Pool.Run(1, [] { throw std::runtime_error("at once"); }), std::runtime_error);
}

} // namespace
