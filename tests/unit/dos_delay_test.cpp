// The DOS delay over a model of the timer chip and of a BIOS whose tick count wraps at
// midnight: 200 ms wherever it starts, and bounded by the ticks when the chip does not count.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/delay.h"

namespace {

constexpr std::uint64_t clocks_per_tick = 65536;
constexpr std::uint32_t last_tick_of_day = 0x1800AF;

// Channel 0 in mode 3 with the BIOS's count of 65,536, and the tick count it drives. Every
// read takes clocks_per_read of the model's time. A chip that does not count (another mode,
// a dead latch) reads the same value each time.
struct ModelTimer {
    std::uint32_t start_tick;
    std::uint64_t start_phase;  // clocks into the first tick
    bool counting = true;
    std::uint64_t clock = 0;    // clocks since the delay began
    static constexpr std::uint64_t clocks_per_read = 37;

    std::uint64_t since_tick_start() const { return start_phase + clock; }
    std::uint16_t timer_count() {
        clock += clocks_per_read;
        if (!counting) return 0x1234;
        // From 65,536 (read as 0) down by 2 each clock, twice per tick.
        return std::uint16_t(65536 - 2 * (since_tick_start() % (clocks_per_tick / 2)));
    }
    std::uint32_t bios_tick_count() {
        clock += clocks_per_read;
        return std::uint32_t((start_tick + since_tick_start() / clocks_per_tick) % 0x1800B0);
    }
};

double milliseconds(std::uint64_t clocks) { return clocks * 1000.0 / platform::dos::timer_hz; }

TEST(DosDelay, LastsTwoHundredMillisecondsAlsoAcrossMidnight) {
    const std::uint32_t start_ticks[] = {last_tick_of_day - 2, last_tick_of_day - 1, last_tick_of_day,
                                         0, 1, 1000, 0x0C0000};
    const std::uint64_t phases[] = {0, 20000, 65535};
    for (std::uint32_t tick : start_ticks)
        for (std::uint64_t phase : phases) {
            ModelTimer timer{tick, phase};
            platform::dos::wait_milliseconds(200, timer);
            const double lasted = milliseconds(timer.clock);
            EXPECT_GE(lasted, 200.0) << "from tick " << tick << ", " << phase << " clocks in";
            EXPECT_LT(lasted, 200.2) << "from tick " << tick << ", " << phase << " clocks in";
        }
}

TEST(DosDelay, ATimerThatDoesNotCountEndsAfterTheTickLimit) {
    // 200 ms is at most 200 / 54 + 2 = 5 ticks: the wait ends as the fifth tick begins.
    for (std::uint32_t tick : {last_tick_of_day - 2, last_tick_of_day, 0u, 1000u}) {
        ModelTimer timer{tick, 0, false};
        platform::dos::wait_milliseconds(200, timer);
        EXPECT_GE(timer.clock, 5 * clocks_per_tick) << "from tick " << tick;
        EXPECT_LT(timer.clock, 5 * clocks_per_tick + 3 * ModelTimer::clocks_per_read) << "from tick " << tick;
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
