/*
 * The pacer is driven with made-up points in time, so nothing sleeps and the results do not depend
 * on the machine. A run begins with Start; then PumpDue and UpdateDue answer for a given moment,
 * and Pumped reports when a pass began and ended and whether it updated the page.
 */
#include "ProgressPacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = TProgressPacer::Clock;

// A run of Length with a report every millisecond, where a pass that updates the page costs UpdateCost
// and one that only pumps costs PumpCost; returns how many passes updated the page.
int UpdatesDuring(Clock::duration Length, Clock::duration UpdateCost, Clock::duration PumpCost) {
    Clock::time_point now{};
    TProgressPacer pacer;
    pacer.Start(now);
    int updates = 0;
    // Time moves on by 1 ms whatever a pass cost; the cost reaches the pacer only through the end
    // time given to Pumped.
    for (; now < Clock::time_point{} + Length; now += 1ms) {
        if (!pacer.PumpDue(now))
            continue;
        const bool update = pacer.UpdateDue(now);
        updates += update;
        pacer.Pumped(now, now + (update ? UpdateCost : PumpCost), update);
    }
    return updates;
}

TEST(ProgressPacerTest, PumpsAboutThirtyTimesASecond) {
    const Clock::time_point start{};
    TProgressPacer pacer;
    pacer.Start(start);
    EXPECT_TRUE(pacer.PumpDue(start));
    pacer.Pumped(start, start + 1ms, false);
    EXPECT_FALSE(pacer.PumpDue(start + 20ms));
    // Thirty passes a second are 33.3 ms apart, so 34 ms is the first whole millisecond past that.
    EXPECT_TRUE(pacer.PumpDue(start + 34ms));
}

TEST(ProgressPacerTest, CostlyUpdatesWaitForTheirShareOfTheRun) {
    const Clock::time_point start{};
    TProgressPacer pacer;
    pacer.Start(start);
    ASSERT_TRUE(pacer.UpdateDue(start)) << "the first report shows at once";
    pacer.Pumped(start, start + 20ms, true);
    // The 20 ms update is 4% of the run at 500 ms but only 0.5% at 4 s; the test leaves open where
    // between them the next falls due.
    EXPECT_FALSE(pacer.UpdateDue(start + 500ms));
    EXPECT_TRUE(pacer.UpdateDue(start + 4s));
}

TEST(ProgressPacerTest, SlowUpdatesStillComeOnceASecond) {
    EXPECT_EQ(UpdatesDuring(3000ms, 50ms, 1ms), 3) << "at 0 s and about 1 and 2 s";
}

TEST(ProgressPacerTest, PassesWithoutAChangeCostTheShareNothing) {
    Clock::time_point now{};
    TProgressPacer pacer;
    pacer.Start(now);
    // The thirty passes take the clock to 1020 ms.
    for (int i = 0; i < 30; ++i, now += 34ms) {
        ASSERT_TRUE(pacer.PumpDue(now));
        pacer.Pumped(now, now + 1ms, false);
    }
    EXPECT_TRUE(pacer.UpdateDue(now));
}

TEST(ProgressPacerTest, CheapUpdatesFollowEveryPump) {
    // The next pass would come at 306 ms, after the run's end.
    EXPECT_EQ(UpdatesDuring(300ms, 100us, 100us), 9) << "at 0, 34, 68, ... 272 ms";
}

TEST(ProgressPacerTest, AStartForgetsTheLastRun) {
    const Clock::time_point start{};
    TProgressPacer pacer;
    pacer.Start(start);
    // This update took half of the second before the restart, yet both questions must be answered
    // as in a first run.
    pacer.Pumped(start, start + 500ms, true);
    pacer.Start(start + 1s);
    EXPECT_TRUE(pacer.PumpDue(start + 1s));
    EXPECT_TRUE(pacer.UpdateDue(start + 1s));
}

} // namespace
