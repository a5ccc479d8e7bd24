// The DOS delay, counted on the timer chip and bounded by the BIOS tick count, over a timer
// passed in: the PC's own on DOS, a model of the chip and the BIOS in the host's tests.
//
// Channel 0 of the 8253/8254 runs at 1,193,182 Hz; the BIOS programs it in mode 3, in which
// the count falls by 2 each clock from 65,536 to 0, twice per 18.2 Hz timer interrupt. Each
// interrupt adds one to the BIOS tick count, which goes from 0x1800AF back to 0 at midnight.
#pragma once

#include <cstdint>

namespace platform::dos {

constexpr std::uint32_t timer_hz = 1193182;
constexpr std::uint32_t ticks_per_day = 0x1800B0;

// The ticks from first to now, also when midnight lies between them.
constexpr std::uint32_t ticks_between(std::uint32_t first, std::uint32_t now) {
    return now >= first ? now - first : now + ticks_per_day - first;
}

// Waits delay_ms milliseconds, counted in timer clocks as the count falls. The tick count
// bounds the wait, in case the timer runs in another mode. Timer gives timer_count(),
// channel 0's count as latched, and bios_tick_count().
template <class Timer>
void wait_milliseconds(std::uint32_t delay_ms, Timer& timer) {
    const std::uint32_t clocks = delay_ms * (timer_hz / 1000) + delay_ms * (timer_hz % 1000) / 1000;
    const std::uint32_t tick_limit = delay_ms / 54 + 2;
    const std::uint32_t first_tick = timer.bios_tick_count();
    std::uint32_t passed = 0;
    std::uint16_t last = timer.timer_count();
    while (passed < clocks && ticks_between(first_tick, timer.bios_tick_count()) < tick_limit) {
        const std::uint16_t now = timer.timer_count();
        passed += std::uint16_t(last - now) / 2;
        last = now;
    }
}

}  // namespace platform::dos
