#pragma once
// A bound on how often one kind of entry reaches the error log: a client that
// sends refused requests as fast as it can must not fill the log and bury the
// entries that matter. Up to `per_interval` entries pass in each interval;
// the rest are counted, and the first entry to pass afterwards is preceded by
// the count.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace orindel {

class LogRate {
public:
    using Clock = std::chrono::steady_clock;

    LogRate(unsigned per_interval, Clock::duration interval) : per_interval_(per_interval), interval_(interval) {}

    // Whether the entry at `now` is written; if so, `dropped_before` is the
    // number of entries dropped since the last one written.
    bool admit(Clock::time_point now, std::uint64_t& dropped_before) {
        std::lock_guard lock(mutex_);
        if (now - interval_start_ >= interval_) {
            interval_start_ = now;
            passed_ = 0;
        }
        if (passed_ >= per_interval_) {
            ++dropped_;
            return false;
        }
        ++passed_;
        dropped_before = dropped_;
        dropped_ = 0;
        return true;
    }

private:
    std::mutex mutex_;
    const unsigned per_interval_;
    const Clock::duration interval_;
    Clock::time_point interval_start_{};
    unsigned passed_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace orindel
