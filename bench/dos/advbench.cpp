// ADVBENCH.COM: advert's picture build timed on DOS by the BIOS tick count (18.2 Hz).
//
// Builds the picture (seed, mode switch, palette, landscape, logo, recentring, strips, all
// unseen on a black palette) again and again for at least five seconds from a tick edge,
// then writes one line on the text screen:
//   ADVBENCH builds=N ticks=T us_per_build=U
// Exit code 0.
#include <cstdint>

#include "advert/advert.h"
#include "display/display.h"
#include "platform/dos/ticks.h"
#include "platform/platform.h"

namespace {

constexpr std::uint32_t minimum_ticks = 91;      // 5.0 s
constexpr std::uint32_t tick_tenths_us = 549254;  // one tick, 54,925.4 us, in tenths of a us

void write_number(std::uint32_t value) {
    char digits[11];
    char* p = digits + sizeof digits;
    *--p = '\0';
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    platform::write_text(p);
}

[[noreturn]] void run() {
    std::uint32_t start = platform::dos::bios_tick_count();
    while (platform::dos::bios_tick_count() == start) {
    }
    start = platform::dos::bios_tick_count();
    std::uint32_t builds = 0, ticks = 0;
    do {
        advert::build_picture();
        ++builds;
        ticks = platform::dos::bios_tick_count() - start;
    } while (ticks < minimum_ticks);
    display::set_video_mode(display::text_mode);
    platform::write_text("ADVBENCH builds=");
    write_number(builds);
    platform::write_text(" ticks=");
    write_number(ticks);
    platform::write_text(" us_per_build=");
    write_number(ticks * tick_tenths_us / (10 * builds));
    platform::end_line();
    platform::exit_process(0);
}

}  // namespace

int main() { return platform::run_program(run); }
