// The emulated VGA's frame timing: when each vertical retrace begins and ends.
//
// Mode 0x13 runs the VGA's 640 x 400 timing: 449 lines of 800 dots at 25.175 MHz, so one
// frame is 359,200 dots, 70.086 frames a second. In nanoseconds a frame is exactly
// 14,368,000,000 / 1007 (14,268,123.1 ns). The retrace status bit is up for the 2 lines of
// vertical sync. Times here are nanoseconds from the clock's origin, the end of retrace 0.
// No clock reading: the window and web backends, the pacing report and the tests share it.
#pragma once

#include <cstdint>

namespace platform::pc {

constexpr std::int64_t frame_period_ns_times_1007 = 14'368'000'000;
constexpr std::int64_t retrace_ns = 63'555;  // 2 lines of 800 dots
constexpr double frame_rate_hz = 25'175'000.0 / 359'200.0;

// Called by the backend and the pacing report. The end of retrace k (k >= 0), exact to the
// nanosecond (rounded down), without overflow for any k a process can reach.
constexpr std::int64_t retrace_end_ns(std::int64_t k) {
    return (k / 1007) * frame_period_ns_times_1007 + ((k % 1007) * frame_period_ns_times_1007) / 1007;
}

// Called by the backend and the pacing report. The start of retrace k.
constexpr std::int64_t retrace_start_ns(std::int64_t k) { return retrace_end_ns(k) - retrace_ns; }

// Called by wait_retrace_end and the presenter. The first retrace that ends strictly after t:
// the one in progress when t falls inside a retrace, otherwise the next one.
constexpr std::int64_t next_retrace_end_after(std::int64_t t) {
    if (t < 0) return 0;
    std::int64_t k = (t / frame_period_ns_times_1007) * 1007 +
                     ((t % frame_period_ns_times_1007) * 1007) / frame_period_ns_times_1007;
    while (retrace_end_ns(k) <= t) ++k;
    while (k > 0 && retrace_end_ns(k - 1) > t) --k;
    return k;
}

}  // namespace platform::pc
