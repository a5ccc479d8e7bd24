// The DOS delay over a model of the timer chip in both of the modes BIOSes program and of a
// BIOS whose tick count wraps at midnight: 200 ms wherever it starts, and bounded by the ticks
// when the chip does not count.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/delay.h"
#include "unit/dos_pc_model.h"

namespace {

using dos_model::clocks_per_tick;
using dos_model::last_tick_of_day;
using dos_model::ModelPc;
using dos_model::TimerMode;

const char* name(TimerMode mode) { return mode == TimerMode::square_wave ? "mode 3" : "mode 2"; }

TEST(DosDelay, LastsTwoHundredMillisecondsInEitherModeAlsoAcrossMidnight) {
    const std::uint32_t start_ticks[] = {last_tick_of_day - 2, last_tick_of_day - 1, last_tick_of_day,
                                         0, 1, 1000, 0x0C0000};
    const std::uint64_t phases[] = {0, 20000, 32767, 32768, 65535};
    for (TimerMode mode : {TimerMode::square_wave, TimerMode::rate})
        for (std::uint32_t tick : start_ticks)
            for (std::uint64_t phase : phases) {
                ModelPc timer{tick, phase, mode};
                platform::dos::wait_milliseconds(200, timer);
                const double lasted = dos_model::milliseconds(double(timer.clock));
                EXPECT_GE(lasted, 200.0) << name(mode) << " from tick " << tick << ", " << phase << " clocks in";
                EXPECT_LT(lasted, 200.2) << name(mode) << " from tick " << tick << ", " << phase << " clocks in";
            }
}

TEST(DosDelay, ATimerThatDoesNotCountEndsAfterTheTickLimit) {
    // 200 ms is at most 200 / 54 + 2 = 5 ticks: the wait ends as the fifth tick begins.
    for (TimerMode mode : {TimerMode::square_wave, TimerMode::rate})
        for (std::uint32_t tick : {last_tick_of_day - 2, last_tick_of_day, 0u, 1000u}) {
            ModelPc timer{tick, 0, mode};
            timer.counting = false;
            platform::dos::wait_milliseconds(200, timer);
            EXPECT_GE(timer.clock, 5 * clocks_per_tick) << name(mode) << " from tick " << tick;
            EXPECT_LT(timer.clock, 5 * clocks_per_tick + 3 * timer.clocks_per_read) << name(mode) << " from tick " << tick;
        }
}

TEST(DosDelay, CountStepFollowsTheModeInTheStatus) {
    struct Case {
        std::uint8_t status;
        std::uint16_t step;
    };
    // Bits 3..1 hold the mode; 6 and 7 are 2 and 3 again. OUT (bit 7), the access mode and BCD
    // (bit 0) do not matter.
    const Case cases[] = {{0x36, 2}, {0xB6, 2}, {0x3E, 2}, {0x34, 1}, {0xB4, 1}, {0x3C, 1},
                          {0x30, 1}, {0x32, 1}, {0x38, 1}, {0x3A, 1}, {0x37, 2}};
    for (const Case& c : cases) EXPECT_EQ(platform::dos::count_step(c.status), c.step) << std::hex << int(c.status);
}

TEST(DosDelay, ClocksIntoTheTickFromEitherMode) {
    for (TimerMode mode : {TimerMode::square_wave, TimerMode::rate})
        for (std::uint64_t phase : {0u, 1u, 2u, 20000u, 32766u, 32767u, 32768u, 32769u, 50000u, 65534u, 65535u}) {
            ModelPc timer{1000, phase, mode};
            timer.clocks_per_read = 0;
            EXPECT_EQ(platform::dos::clocks_into_tick(timer.read_timer()), phase) << name(mode) << ", " << phase;
        }
}

TEST(DosDelay, TicksBetweenCountsAcrossMidnight) {
    struct Case {
        std::uint32_t first, now, ticks;
    };
    const Case cases[] = {{5, 5, 0}, {5, 9, 4}, {last_tick_of_day, 0, 1}, {last_tick_of_day - 2, 1, 4},
                          {0, last_tick_of_day, last_tick_of_day}};
    for (const Case& c : cases) EXPECT_EQ(platform::dos::ticks_between(c.first, c.now), c.ticks) << c.first << " to " << c.now;
}

}  // namespace
