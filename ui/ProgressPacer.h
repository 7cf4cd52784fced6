#pragma once

#include <chrono>

// Paces the installing page during a run. The window answers the system about thirty times a second;
// the page's bar and status change only while the time their changes take (painting included) stays
// within half a hundredth of the run's time so far: under Wine one change costs milliseconds.
class TProgressPacer {
  public:
    using Clock = std::chrono::steady_clock;

    void Start(Clock::time_point now) {
        start_ = now;
        nextPump_ = now;
        spent_ = {};
    }

    bool PumpDue(Clock::time_point now) const { return now >= nextPump_; }
    bool UpdateDue(Clock::time_point now) const { return spent_ * Share <= now - start_; }

    // A pass that changed the page counts against its share.
    void Pumped(Clock::time_point begin, Clock::time_point end, bool updated) {
        if (updated)
            spent_ += end - begin;
        nextPump_ = end + std::chrono::milliseconds(33);
    }

  private:
    static constexpr int Share = 200;

    Clock::time_point start_, nextPump_;
    Clock::duration spent_{};
};
