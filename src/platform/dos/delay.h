// The DOS delay, counted on the timer chip and bounded by the BIOS tick count, over a timer
// passed in: the PC's own on DOS, a model of the chip and the BIOS in the host's tests.
//
// Channel 0 of the 8254 runs at 1,193,182 Hz and raises the 18.2 Hz timer interrupt once per
// 65,536 clocks. How its count falls depends on the mode the BIOS programmed: in mode 3 (the
// IBM BIOS, DOSBox) by 2 each clock from 65,536 to 0, twice per interrupt; in mode 2 (SeaBIOS,
// the Bochs BIOS) by 1 each clock, once per interrupt. The 8254's read-back command latches
// the channel's status, which holds the mode, together with its count. Each interrupt adds one
// to the BIOS tick count, which goes from 0x1800AF back to 0 at midnight.
#pragma once

#include <cstdint>

namespace platform::dos {

constexpr std::uint32_t timer_hz = 1193182;
constexpr std::uint32_t ticks_per_day = 0x1800B0;

// Channel 0 as one read-back latched it: its status byte and its count.
struct TimerReading {
    std::uint8_t status;
    std::uint16_t count;
};

// How far the count falls each clock: 2 in mode 3 (status bits 3..1 = x11), 1 in every other
// mode.
constexpr std::uint16_t count_step(std::uint8_t status) { return (status & 0x06) == 0x06 ? 2 : 1; }

// The clocks from the earlier reading to the later, as far as the count tells them: modulo
// 65,536 in mode 2, modulo 32,768 in mode 3.
constexpr std::uint16_t clocks_between(TimerReading earlier, TimerReading later) {
    return std::uint16_t(std::uint16_t(earlier.count - later.count) / count_step(later.status));
}

// Where in its tick the reading was, in clocks from the count's start (0 to 65,535). In mode
// 3 the output, status bit 7, tells the halves apart: high in the first, low in the second.
constexpr std::uint16_t clocks_into_tick(TimerReading reading) {
    const auto fallen = std::uint16_t(-reading.count);
    if (count_step(reading.status) == 1) return fallen;
    return std::uint16_t((reading.status & 0x80 ? 0 : 32768) + fallen / 2);
}

// The ticks from first to now, also when midnight lies between them.
constexpr std::uint32_t ticks_between(std::uint32_t first, std::uint32_t now) {
    return now >= first ? now - first : now + ticks_per_day - first;
}

// Waits delay_ms milliseconds, counted in timer clocks as the count falls, in steps of the
// mode the chip reports. The tick count bounds the wait, should the chip not count as it says.
// Timer gives read_timer(), a TimerReading of channel 0, and bios_tick_count().
template <class Timer>
void wait_milliseconds(std::uint32_t delay_ms, Timer& timer) {
    const std::uint32_t clocks = delay_ms * (timer_hz / 1000) + delay_ms * (timer_hz % 1000) / 1000;
    const std::uint32_t tick_limit = delay_ms / 54 + 2;
    const std::uint32_t first_tick = timer.bios_tick_count();
    std::uint32_t passed = 0;
    TimerReading last = timer.read_timer();
    while (passed < clocks && ticks_between(first_tick, timer.bios_tick_count()) < tick_limit) {
        const TimerReading now = timer.read_timer();
        passed += clocks_between(last, now);
        last = now;
    }
}

}  // namespace platform::dos
