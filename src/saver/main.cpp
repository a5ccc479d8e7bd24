// advert-saver: the advert's picture as a screensaver, for ever. Each round builds a
// landscape from the time of day, fades it in, turns the palette for the minutes asked,
// fades it out, and starts again; there is no keyboard (the daemon owns it) and no closing
// screen. It ends only from outside: SIGTERM (with 0, as a daemon ends its hacks), SIGINT,
// SIGHUP, its window destroyed, or the display gone.
//
// The advert's own phases run unchanged on the host process; the show loop, which ends at an
// Esc, is given one when its minutes are over, by an observer of the retrace waits on the
// program's own thread (so the turn it ends at follows from the frame clock alone).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "advert/advert.h"
#include "palette/fades.h"
#include "palette/rotation.h"
#include "platform/foreign_window/foreign_window.h"
#include "platform/pc/pc.h"
#include "platform/pc/retrace_clock.h"
#include "platform/unix/process.h"
#include "project_version.h"
#include "saver/options.h"

namespace {

constexpr std::uint16_t escape_key = 0x011B;  // Esc's BIOS word: scan code 1, character 27

int show_minutes = saver::default_minutes;
std::int64_t show_ends_at = -1;  // the retrace at which the show loop is given its Esc

// On the program's thread, as each retrace wait returns.
void on_retrace(std::int64_t frame, std::int64_t) {
    if (show_ends_at < 0 || frame < show_ends_at) return;
    show_ends_at = -1;
    platform::pc::push_key(escape_key);
}

// The first retrace that ends at least show_minutes after the one now coming.
std::int64_t show_end_frame() {
    namespace pc = platform::pc;
    const std::int64_t start = pc::retrace_end_ns(pc::next_retrace_end_after(platform::process::emulated_ns()));
    return pc::next_retrace_end_after(start + std::int64_t(show_minutes) * 60'000'000'000 - 1);
}

[[noreturn]] void run_saver() {
    for (;;) {
        advert::build_picture();
        palette::fade_in_logo();
        palette::fade_in_palette();
        show_ends_at = show_end_frame();
        palette::run_show_loop();
        palette::fade_out();
    }
}

}  // namespace

namespace platform::process {

const Video& host_video() { return foreign_window::video; }

}  // namespace platform::process

int main(int argc, char** argv) {
    char why[256] = "";
    const saver::Options options = saver::parse_options(argc, argv, why, sizeof why);
    switch (options.action) {
    case saver::Options::Action::help:
        std::fputs(saver::usage, stdout);
        return 0;
    case saver::Options::Action::version:
        std::printf("advert-saver (corvisham-advert) %s\n%s", project_version::version, project_version::notice);
        return 0;
    case saver::Options::Action::refuse:
        std::fprintf(stderr, "advert-saver: %s\n", why);
        return 2;
    case saver::Options::Action::run:
        break;
    }
    platform::foreign_window::Target target{};
    if (!saver::choose_target(options, std::getenv("XSCREENSAVER_WINDOW"), target, why, sizeof why)) {
        std::fprintf(stderr, "advert-saver: %s\n", why);
        return 1;
    }
    platform::foreign_window::draw_into(target);
    show_minutes = options.minutes;
    platform::process::observe_waits(on_retrace);
    platform::process::end_on_signals({128 + 2, 0, 128 + 1});
    return platform::run_program(run_saver);
}
