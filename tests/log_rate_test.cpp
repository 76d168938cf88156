/*
 * Tests LogRate, which lets a burst of entries through in each interval and refuses the rest. On
 * the next entry it lets through, it reports how many it refused since the last one.
 */
#include <gtest/gtest.h>

#include "app/http/log_rate.h"

namespace orindel {
namespace {

using std::chrono::milliseconds;

TEST(LogRate, PassesABurstPerIntervalAndCountsTheRestForTheNextEntryWritten) {
    LogRate rate(3, std::chrono::seconds(10));
    // Times are fixed offsets on LogRate's own clock, so the test needs no real waiting.
    const auto start = LogRate::Clock::time_point{} + std::chrono::hours(1);
    struct Step {
        milliseconds at;
        bool written;
        std::uint64_t dropped_before;  // when written
    } steps[] = {
        {milliseconds(0), true, 0},     {milliseconds(1), true, 0},     {milliseconds(2), true, 0},
        {milliseconds(3), false, 0},    {milliseconds(9000), false, 0}, {milliseconds(9999), false, 0},
        {milliseconds(10000), true, 3},  // a new interval: the count of the dropped comes first
        {milliseconds(10001), true, 0}, {milliseconds(10002), true, 0}, {milliseconds(10003), false, 0},
        {milliseconds(60000), true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        // Starting at 99 makes a written entry prove that it set the count. Trace: 0 to 2 ms are
        // written and three more are refused up to 9999 ms, so 10000 ms reports 3; 10003 ms is
        // refused, so 60000 ms reports 1.
        std::uint64_t dropped = 99;
        EXPECT_EQ(rate.admit(start + step.at, dropped), step.written);
        if (step.written) {
            EXPECT_EQ(dropped, step.dropped_before);
        }
    }
}

}  // namespace
}  // namespace orindel
