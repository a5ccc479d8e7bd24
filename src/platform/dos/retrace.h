// The DOS retrace wait over a display and a timer passed in: the PC's own VGA and timer chip on
// DOS, models of them in the host's tests.
//
// A VGA in mode 0x13 ends a retrace every 14.27 ms (17,025 timer clocks): bit 3 of port 0x3DA
// is 1 during the retrace and 0 after it. Some emulated VGAs give no timing at all and flip
// the bit at every read. So that the programs keep their pace there too, an end the bit shows
// sooner than one frame after the end the last wait returned at is not taken: the wait goes
// on. A real VGA's ends are a frame apart, and its waits return as before. The frame is
// measured on the timer chip, with a margin of 1/64 for the time the reads take.
//
// Should the bit stop changing (a display that is no VGA, a lost signal), the wait gives up at
// the second change of the BIOS tick count, after 55 to 110 ms, so that the program goes on
// and Esc and Ctrl-Break still reach it.
#pragma once

#include <cstdint>

#include "platform/dos/delay.h"

namespace platform::dos {

constexpr std::uint16_t frame_clocks = 17025;  // timer_hz / 70.086
constexpr std::uint16_t shortest_frame_clocks = frame_clocks - frame_clocks / 64;

// Where the last wait returned, kept from one wait to the next.
struct RetraceWatch {
    bool returned = false;
    TimerReading reading{};
    std::uint32_t tick = 0;
};

// Whether a frame has passed since the watch's return: the readings tell the clocks modulo a
// tick, which holds a frame; two ticks later a frame has passed whatever they say. Never true
// sooner than a frame; at worst a frame late after 55 to 110 ms between two waits.
constexpr bool frame_passed(const RetraceWatch& watch, TimerReading now, std::uint32_t tick) {
    const auto clocks = std::uint16_t(clocks_into_tick(now) - clocks_into_tick(watch.reading));
    return !watch.returned || clocks >= shortest_frame_clocks || ticks_between(watch.tick, tick) >= 2;
}

// Returns when a vertical retrace ends, a frame or more after the last return. Pc gives
// in_retrace() (bit 3 of port 0x3DA), read_timer() and bios_tick_count(), as for the delay.
template <class Pc>
void wait_retrace_end(Pc& pc, RetraceWatch& watch) {
    const std::uint32_t first_tick = pc.bios_tick_count();
    std::uint32_t tick = first_tick;
    bool retrace_seen = false;
    for (;;) {
        if (pc.in_retrace()) {
            retrace_seen = true;
        } else if (retrace_seen) {
            const TimerReading now = pc.read_timer();
            if (frame_passed(watch, now, tick)) {
                watch = RetraceWatch{true, now, tick};
                return;
            }
            retrace_seen = false;
        }
        tick = pc.bios_tick_count();
        if (ticks_between(first_tick, tick) >= 2) {
            watch = RetraceWatch{true, pc.read_timer(), tick};
            return;
        }
    }
}

}  // namespace platform::dos
