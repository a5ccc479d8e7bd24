// A model of the PC's timer chip, its BIOS tick count and the VGA's retrace bit, for the DOS
// delay's and retrace wait's tests. Time is counted in timer clocks (1,193,182 a second) since
// the model began; every read of a port or of the tick count takes clocks_per_read of it.
#pragma once

#include <cstdint>

#include "platform/dos/delay.h"

namespace dos_model {

constexpr std::uint64_t clocks_per_tick = 65536;
constexpr std::uint32_t last_tick_of_day = 0x1800AF;

// The two ways BIOSes program channel 0 for the 18.2 Hz interrupt, with the count of 65,536.
enum class TimerMode : std::uint8_t {
    square_wave = 3,  // IBM's BIOS, DOSBox: the count falls by 2, twice per tick
    rate = 2,         // SeaBIOS, the Bochs BIOS: the count falls by 1, once per tick
};

// What bit 3 of port 0x3DA does.
enum class Retrace : std::uint8_t {
    precise,  // up for the 2 lines of vertical sync, once per 70.086 Hz frame
    lying,    // flipped at every read, whatever the time
    stuck,    // never up: no VGA, or no signal
};

constexpr double clocks_per_frame = 1193182.0 * 359200.0 / 25175000.0;  // 17,024.6
constexpr double retrace_clocks = clocks_per_frame * 2 / 449;

struct ModelPc {
    std::uint32_t start_tick;
    std::uint64_t start_phase = 0;  // clocks into the first tick
    TimerMode mode = TimerMode::square_wave;
    Retrace retrace = Retrace::precise;
    bool counting = true;           // false: a chip whose latch reads the same each time
    std::uint64_t clocks_per_read = 37;
    std::uint64_t clock = 0;        // clocks since the model began
    bool lying_bit = false;

    std::uint64_t since_tick_start() const { return start_phase + clock; }

    platform::dos::TimerReading read_timer() {
        clock += clocks_per_read;
        const std::uint64_t phase = since_tick_start() % clocks_per_tick;
        if (mode == TimerMode::square_wave) {
            // OUT high for the first half, low for the second; the count from 65,536 (read as
            // 0) down by 2 in each half.
            const std::uint8_t out = phase < clocks_per_tick / 2 ? 0x80 : 0;
            const auto count = std::uint16_t(65536 - 2 * (phase % (clocks_per_tick / 2)));
            return {std::uint8_t(out | 0x36), counting ? count : std::uint16_t(0x1234)};
        }
        const auto count = std::uint16_t(65536 - phase);
        return {std::uint8_t(0x80 | 0x34), counting ? count : std::uint16_t(0x1234)};
    }

    std::uint32_t bios_tick_count() {
        clock += clocks_per_read;
        return std::uint32_t((start_tick + since_tick_start() / clocks_per_tick) % platform::dos::ticks_per_day);
    }

    bool in_retrace() {
        clock += clocks_per_read;
        switch (retrace) {
            case Retrace::precise: {
                const double into_frame = double(clock) - clocks_per_frame * double(frame_of(clock));
                return into_frame >= clocks_per_frame - retrace_clocks;
            }
            case Retrace::lying:
                lying_bit = !lying_bit;
                return lying_bit;
            case Retrace::stuck:
                return false;
        }
        return false;
    }

    // The frame a time falls in: frame k runs from the end of retrace k - 1 to the end of
    // retrace k, at k times clocks_per_frame.
    static std::uint64_t frame_of(std::uint64_t at) { return std::uint64_t(double(at) / clocks_per_frame); }
    static double retrace_end(std::uint64_t k) { return clocks_per_frame * double(k); }
};

inline double milliseconds(double clocks) { return clocks * 1000.0 / platform::dos::timer_hz; }

}  // namespace dos_model
