#pragma once

#include <chrono>

// Paces the installing page during a run. The window answers the system about thirty times a second;
// the page's bar and status change while the time their changes take (painting included) stays within
// half a hundredth of the run's time so far, and at least once a second whatever they cost: under Wine
// one change costs milliseconds, and more on a busy machine.
class TProgressPacer {
  public:
    using Clock = std::chrono::steady_clock;

    void Start(Clock::time_point now) {
        start_ = now;
        nextPump_ = now;
        spent_ = {};
        lastUpdate_ = now;
    }

    bool PumpDue(Clock::time_point now) const { return now >= nextPump_; }
    bool UpdateDue(Clock::time_point now) const {
        return spent_ * Share <= now - start_ || now - lastUpdate_ >= std::chrono::seconds(1);
    }

    // A pass that changed the page counts against its share.
    void Pumped(Clock::time_point begin, Clock::time_point end, bool updated) {
        if (updated) {
            spent_ += end - begin;
            lastUpdate_ = end;
        }
        nextPump_ = end + std::chrono::milliseconds(33);
    }

  private:
    static constexpr int Share = 200;

    Clock::time_point start_, nextPump_, lastUpdate_;
    Clock::duration spent_{};
};
