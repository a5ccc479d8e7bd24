// pacing-report: runs the window backend's show-loop pacing under a real X server and reports it.
//
// The program it runs is advert's show loop on a picture that uses every rotating register:
// a palette rotation after every second retrace, a key test each turn. It measures from the
// window backend's own records (platform/window/pacing.h): frames emulated and presented, the
// retrace period as wait_retrace_end returns, how late each wait returned, and the process's
// CPU time per second of animation. It also replays the frames as presented against a display
// of a given refresh rate, to show what a viewer would see there. The records are this tool's
// own storage, lent to the backend; statistics are worked out from them first, then printed.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "display/display.h"
#include "palette/rotation.h"
#include "platform/platform.h"
#include "platform/window/pacing.h"
#include "platform/pc/retrace_clock.h"
#include "project_version.h"

namespace {

namespace pacing = platform::window::pacing;
using platform::pc::frame_rate_hz;

// Filled by parse_options() before the program starts and only read from then on. It is global
// because run() takes no arguments.
struct Options {
    double seconds = 12.0;
    pacing::Presentation presentation = pacing::Presentation::at_retrace;
    double refresh_hz = 60.0;
    int stall_ms = 0;
    bool fullscreen = false;
    bool floor = false;
    std::string output;  // empty: standard output
};

Options options;

constexpr const char* usage =
    "usage: pacing-report [--seconds S] [--presentation retrace|refresh] [--refresh-hz HZ]\n"
    "                     [--stall-ms MS] [--fullscreen] [--floor] [--output FILE]\n"
    "       pacing-report --help | --version\n"
    "\n"
    "Runs advert's show loop (a palette rotation every second frame) in the window for S\n"
    "seconds (default 12, 1..600) on the X server of $DISPLAY and reports its pacing:\n"
    "frames emulated and presented, the retrace period, the lateness of each\n"
    "wait_retrace_end and the process's CPU time per second of animation.\n"
    "\n"
    "  --presentation retrace   each frame at its own retrace (the programs' way, default)\n"
    "  --presentation refresh   the newest frame at each tick of a HZ display refresh clock\n"
    "  --refresh-hz HZ          the display refresh that the report replays the frames\n"
    "                           against, and the clock of --presentation refresh (default 60)\n"
    "  --stall-ms MS            stall the program once, halfway, for MS milliseconds\n"
    "                           (0..5000, default 0), to show how the clock recovers\n"
    "  --fullscreen             run in fullscreen (the desktop's size; needs a window manager)\n"
    "  --floor                  the CPU path's floor: each frame drawn only fills the picture\n"
    "                           with one colour (no conversion, no scaling)\n"
    "  --output FILE            write the report to FILE instead of standard output\n"
    "  -h, --help               this text\n"
    "  --version                the version and the licence\n";

// Counts the CPU time of all the process's threads, so work done outside the show loop's thread is
// included. Only the difference of two readings has a meaning.
std::int64_t cpu_time_ns() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Takes its own copy to sort, so the caller's order stays. The index is rounded to the nearest
// rank: with 10 values, 0.99 gives 8.91, so index 9, the largest. An empty list gives 0, which the
// report cannot tell from a real zero.
std::int64_t percentile(std::vector<std::int64_t> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// A distribution as the report gives it, in nanoseconds.
struct Spread {
    std::int64_t p1 = 0, median = 0, p99 = 0, max = 0;
};

// Sorts a fresh copy for each of the four figures, which is affordable because it runs after the
// measurement has ended. Fraction 1.0 picks the last index, the maximum.
Spread spread_of(const std::vector<std::int64_t>& values) {
    return Spread{percentile(values, 0.01), percentile(values, 0.5), percentile(values, 0.99),
                  percentile(values, 1.0)};
}

// Times are counted from the pacing clock's origin, the scale that the retrace functions and the
// records use, so they can be compared without conversion.
struct Measured {
    std::int64_t start_ns = 0;  // since the clock's origin
    std::int64_t end_ns = 0;
    std::int64_t cpu_ns = 0;
    // Stays -1 when no stall was asked for, and compute_statistics() then skips the stall figures.
    std::int64_t stall_frame = -1;  // the first wait after the stall
};

// What a display refreshing at refresh_hz shows: for each refresh, the content on screen.
struct Replay {
    std::int64_t refreshes = 0;
    std::int64_t frames_shown = 0;    // distinct emulated frames that reached a refresh
    std::int64_t steps_shown = 0;     // distinct palette states shown
    std::int64_t tearing_presents = 0;
    // The palette state still on screen at the end is left out, as its full length is unknown. So
    // once something has been shown, this holds one entry fewer than steps_shown.
    std::vector<std::int64_t> step_lengths;  // refreshes each palette state stayed on screen
};

// Steps through the measured time one refresh at a time, beginning with a refresh at the start.
// The records must be in time order: next only moves forward, and when several frames are due at
// one refresh the last of them replaces the others.
Replay replay(const std::vector<pacing::FrameRecord>& shown, const Measured& measured) {
    Replay result;
    // Kept as a double, as is t: at 60 Hz the period is 16666666.67 ns, and cutting it to whole
    // nanoseconds would let the refreshes drift.
    const double period = 1e9 / options.refresh_hz;
    std::size_t next = 0;
    std::int64_t current_frame = -1;
    std::int64_t last_frame = -1;
    std::uint32_t current_content = 0;
    // Has a meaning only once run is above zero.
    std::uint32_t previous_content = 0;
    bool have_content = false;
    // Refreshes the present palette state has been on screen so far; zero until the first one
    // appears.
    std::int64_t run = 0;
    for (double t = double(measured.start_ns); t < double(measured.end_ns); t += period) {
        ++result.refreshes;
        if (options.presentation == pacing::Presentation::at_display_refresh) {
            // The presenter's own ticks are the refreshes: each shows what was put at its tick.
            while (next < shown.size() && double(shown[next].tick_ns) <= t) {
                current_frame = shown[next].frame;
                current_content = shown[next].content;
                have_content = true;
                ++next;
            }
        } else {
            // A display scanning out at its own pace: the newest frame finished before the
            // refresh began is shown; a frame finished during the scan-out would tear.
            while (next < shown.size() && double(shown[next].shown_ns) <= t) {
                current_frame = shown[next].frame;
                current_content = shown[next].content;
                have_content = true;
                ++next;
                if (next < shown.size() && double(shown[next].shown_ns) < t + period * 0.95)
                    ++result.tearing_presents;
            }
        }
        // Refreshes before the first frame are counted in refreshes but show no frame and no step.
        if (!have_content) continue;
        // A frame that a newer one overtook between two refreshes never gets here as
        // current_frame, so it is not counted as shown.
        if (current_frame != last_frame) {
            ++result.frames_shown;
            last_frame = current_frame;
        }
        // The zero test starts the first run whatever its content is. Refreshes showing A A B B B
        // C give the lengths 2 and 3 and three steps; the run of C is still open.
        if (run == 0 || current_content != previous_content) {
            if (run > 0) result.step_lengths.push_back(run);
            ++result.steps_shown;
            run = 1;
            previous_content = current_content;
        } else {
            ++run;
        }
    }
    return result;
}

// Everything the report says, worked out from the records.
struct Statistics {
    // The measured wall time, which can differ from the seconds asked for.
    double seconds = 0;
    double nominal_period_ns = 1e9 / frame_rate_hz;
    std::int64_t emulated = 0;  // retraces during the measurement
    std::int64_t drawn = 0, unchanged = 0, missed = 0, hidden = 0;
    Spread present_delay;       // retrace (or tick) to frame on screen
    int waits = 0;
    // Retraces that went by between two waits with no wait of their own.
    std::int64_t retraces_unwaited = 0;  // between consecutive waits, beyond one
    double mean_period_ns = 0;           // between wait returns
    Spread lateness;
    double cpu_ms_per_s = 0;
    // After a stall: the first wait's lateness, its distance in retraces from the one before,
    // and the distances of the next (up to) six.
    bool stalled = false;
    std::int64_t stall_lateness_ns = 0;
    std::int64_t stall_gap = 0;
    std::vector<std::int64_t> after_stall_gaps;
    Spread drawn_spacing;  // between frames drawn: what a variable-refresh display shows
    std::int64_t shown = 0;  // frames drawn or unchanged
    Replay seen;             // on a display of options.refresh_hz
    // Slot 0 stays empty, so that the index is the number of refreshes; slot 5 gathers five and
    // more.
    double step_share[6] = {};  // share of palette steps that stayed 1..5+ refreshes
};

// Meant to be called once recording has stopped. It reads the lent log and the measured times, and
// touches no output, so print_report() has only finished figures to lay out.
Statistics compute_statistics(const pacing::Log& log, const Measured& measured) {
    Statistics result;
    // Each count is loaded once, before the records it covers; acquire keeps the reads of the
    // records from moving ahead of it.
    const int wait_total = log.wait_count.load(std::memory_order_acquire);
    const int frame_total = log.frame_count.load(std::memory_order_acquire);
    const pacing::WaitRecord* waits = log.waits;
    const pacing::FrameRecord* frames = log.frames;

    // Waits: lateness, and the period between returns (a missed retrace counts its frames).
    std::vector<std::int64_t> lateness;
    for (int i = 0; i < wait_total; ++i) lateness.push_back(waits[i].lateness_ns);
    // A period needs two returns; with fewer the mean stays 0.
    if (wait_total >= 2) {
        const pacing::WaitRecord& first = waits[0];
        const pacing::WaitRecord& last = waits[wait_total - 1];
        // A return time is not stored but rebuilt: the end of the retrace waited for, plus how
        // late the wait came back.
        const double first_return = double(platform::pc::retrace_end_ns(first.frame) + first.lateness_ns);
        const double last_return = double(platform::pc::retrace_end_ns(last.frame) + last.lateness_ns);
        // Divides by retraces, not by waits. Waits on frames 100, 101 and 103 span three periods
        // though they have only two gaps, so skipped retraces do not stretch the mean.
        result.mean_period_ns = (last_return - first_return) / double(last.frame - first.frame);
    }
    result.waits = wait_total;
    result.lateness = spread_of(lateness);
    // Frames 100, 101 and 104 add 0 and 2, so two retraces passed unwaited.
    for (int i = 1; i < wait_total; ++i) result.retraces_unwaited += waits[i].frame - waits[i - 1].frame - 1;

    // Frames: what became of each.
    const std::int64_t first_frame = platform::pc::next_retrace_end_after(measured.start_ns);
    const std::int64_t end_frame = platform::pc::next_retrace_end_after(measured.end_ns);
    // Counted from the clock and not from the records, so retraces that left no record are
    // included.
    result.emulated = end_frame - first_frame;
    std::vector<std::int64_t> present_delay;
    std::vector<pacing::FrameRecord> shown;
    for (int i = 0; i < frame_total; ++i) {
        const pacing::FrameRecord& record = frames[i];
        switch (record.outcome) {
        case pacing::Outcome::drawn: ++result.drawn; break;
        case pacing::Outcome::unchanged: ++result.unchanged; break;
        case pacing::Outcome::missed: ++result.missed; break;
        case pacing::Outcome::hidden: ++result.hidden; break;
        }
        // Only these two outcomes enter the delays and the replay; missed and hidden frames are
        // just counted.
        if (record.outcome == pacing::Outcome::drawn || record.outcome == pacing::Outcome::unchanged) {
            present_delay.push_back(record.shown_ns - record.tick_ns);
            shown.push_back(record);
        }
    }
    result.present_delay = spread_of(present_delay);
    result.shown = std::int64_t(shown.size());
    result.seconds = double(measured.end_ns - measured.start_ns) / 1e9;
    // CPU nanoseconds to milliseconds, then per second of wall time: 240 ms over 12 s gives 20.
    result.cpu_ms_per_s = double(measured.cpu_ns) / 1e6 / result.seconds;

    if (measured.stall_frame >= 0) {
        for (int i = 0; i < wait_total; ++i) {
            // Waits are recorded in order, so the first at or past stall_frame is the one right
            // after the stall.
            if (waits[i].frame < measured.stall_frame) continue;
            result.stalled = true;
            result.stall_lateness_ns = waits[i].lateness_ns;
            // With waits on frames 400, 408, 409 and 410 and a stall frame of 408, the gap is 8
            // and the following distances are 1 and 1: the clock is back in step at once. A stall
            // before the first recorded wait has nothing to measure from and gives 0.
            result.stall_gap = i > 0 ? waits[i].frame - waits[i - 1].frame : 0;
            for (int j = i + 1; j < wait_total && j <= i + 6; ++j)
                result.after_stall_gaps.push_back(waits[j].frame - waits[j - 1].frame);
            break;
        }
    }

    // A display with variable refresh starts a refresh whenever a new picture arrives, so it
    // shows every frame drawn, each until the next: their spacing is what the viewer sees.
    std::vector<std::int64_t> drawn_spacing;
    // -1 stands for no drawn frame yet, so the first one sets the mark without adding a distance.
    std::int64_t previous_drawn = -1;
    for (const pacing::FrameRecord& record : shown) {
        // An unchanged frame brings no new picture, so it lengthens the spacing around it and does
        // not split it.
        if (record.outcome != pacing::Outcome::drawn) continue;
        if (previous_drawn >= 0) drawn_spacing.push_back(record.shown_ns - previous_drawn);
        previous_drawn = record.shown_ns;
    }
    result.drawn_spacing = spread_of(drawn_spacing);

    result.seen = replay(shown, measured);
    std::int64_t histogram[6] = {};
    // Lengths of 2, 3 and 7 go to slots 2, 3 and 5.
    for (std::int64_t length : result.seen.step_lengths) ++histogram[std::min<std::int64_t>(length, 5)];
    // The shares are of completed steps only. Without one they stay 0, which also avoids dividing
    // by zero.
    for (int length = 1; length <= 5; ++length)
        if (!result.seen.step_lengths.empty())
            result.step_share[length] = double(histogram[length]) / double(result.seen.step_lengths.size());
    return result;
}

double ms(std::int64_t ns) { return double(ns) / 1e6; }
double us(std::int64_t ns) { return double(ns) / 1e3; }

// Works nothing out beyond units and percentages. The presentation decides several lines, as the
// records stand for retraces in one mode and for refresh ticks in the other.
void print_report(std::FILE* out, const Statistics& s) {
    const bool at_retrace = options.presentation == pacing::Presentation::at_retrace;
    std::fprintf(out, "pacing report: %.2f s of show loop, presentation %s\n", s.seconds,
                 at_retrace ? "at each emulated retrace" : "newest frame at each display refresh");
    std::fprintf(out, "drawing path:                        %s\n", pacing::drawing_path());
    if (!at_retrace) std::fprintf(out, "  presenter's refresh clock:        %.3f Hz\n", options.refresh_hz);
    // The casts are needed throughout: std::int64_t may be long, which %lld does not match.
    std::fprintf(out, "frames emulated (retraces):          %lld\n", (long long)s.emulated);
    if (at_retrace) {
        std::fprintf(out, "frames presented at their retrace:   %lld (%lld drawn anew, %lld identical to the one on screen)\n",
                     (long long)(s.drawn + s.unchanged), (long long)s.drawn, (long long)s.unchanged);
        std::fprintf(out, "frames missed by the presenter:      %lld\n", (long long)s.missed);
    } else {
        std::fprintf(out, "refresh ticks presented:             %lld (%lld drawn anew, %lld unchanged), %lld missed\n",
                     (long long)(s.drawn + s.unchanged), (long long)s.drawn, (long long)s.unchanged, (long long)s.missed);
    }
    std::fprintf(out, "frames while the window was hidden:  %lld\n", (long long)s.hidden);
    std::fprintf(out, "retrace to frame on screen:          median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                 ms(s.present_delay.median), ms(s.present_delay.p99), ms(s.present_delay.max));
    std::fprintf(out, "wait_retrace_end calls:              %d, %lld retraces passed unwaited\n", s.waits,
                 (long long)s.retraces_unwaited);
    std::fprintf(out, "mean retrace period:                 %.6f ms (nominal %.6f ms, deviation %+.5f %%)\n",
                 s.mean_period_ns / 1e6, s.nominal_period_ns / 1e6, (s.mean_period_ns / s.nominal_period_ns - 1.0) * 100.0);
    std::fprintf(out, "wait_retrace_end lateness:           median %.1f us, p99 %.1f us, max %.1f us\n",
                 us(s.lateness.median), us(s.lateness.p99), us(s.lateness.max));
    // A core has 1000 ms in each second, so dividing by 10 gives the percentage: 20 ms is 2 %.
    std::fprintf(out, "process CPU time:                    %.2f ms per second of animation (%.2f %% of one core)\n",
                 s.cpu_ms_per_s, s.cpu_ms_per_s / 10.0);
    // Left out also when a stall took place but no recorded wait followed it.
    if (s.stalled) {
        std::fprintf(out, "stall of %d ms: the first wait after it returned %.1f us after its retrace, %lld retraces "
                          "after the one before; the next waits: ",
                     options.stall_ms, us(s.stall_lateness_ns), (long long)s.stall_gap);
        for (std::size_t j = 0; j < s.after_stall_gaps.size(); ++j)
            std::fprintf(out, "%lld%s", (long long)s.after_stall_gaps[j], j + 1 < s.after_stall_gaps.size() ? ", " : "");
        std::fprintf(out, " frame(s) apart\n");
    }
    std::fprintf(out, "on a variable-refresh display:       every frame drawn is shown; palette steps %.2f ms apart "
                      "(median; p1 %.2f, p99 %.2f, max %.2f; two frames are %.2f ms)\n",
                 ms(s.drawn_spacing.median), ms(s.drawn_spacing.p1), ms(s.drawn_spacing.p99),
                 ms(s.drawn_spacing.max), 2 * s.nominal_period_ns / 1e6);
    // With no emulated frame the percentage is printed as 0, to avoid a division by zero.
    std::fprintf(out, "on a %.3f Hz display:               %lld refreshes, %lld distinct frames shown (%.1f %% of those emulated), %lld palette steps shown\n",
                 options.refresh_hz, (long long)s.seen.refreshes, (long long)s.seen.frames_shown,
                 s.emulated ? 100.0 * double(s.seen.frames_shown) / double(s.emulated) : 0.0,
                 (long long)s.seen.steps_shown);
    std::fprintf(out, "  refreshes each palette step stayed:");
    // Lengths that did not occur are skipped, so the line lists only those seen.
    for (int length = 1; length <= 5; ++length)
        if (s.step_share[length] > 0)
            std::fprintf(out, "  %d%s: %.1f %%", length, length == 5 ? "+" : "", 100.0 * s.step_share[length]);
    std::fprintf(out, "\n");
    // replay() counts these only when presenting at the retrace, so in the other mode the figure
    // would be an idle zero.
    if (at_retrace)
        std::fprintf(out, "  presents that would land mid-scan without vsync: %lld of %lld\n",
                     (long long)s.seen.tearing_presents, (long long)s.shown);
}

// The records, owned here: the programs carry none.
pacing::Log records;

// The program: advert's show loop, measured.
void run() {
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    // Colours run from 2 to 255 and start over: on the top row x = 253 gets 255 and x = 254 gets
    // 2. Registers 0 and 1 are left out.
    for (int y = 0; y < display::screen_height; ++y)
        for (int x = 0; x < display::screen_width; ++x)
            display::put_pixel(display::CanvasOffset(y * display::screen_width + x), std::uint8_t(2 + (x + 2 * y) % 254));

    // Let the window appear and settle before measuring.
    for (int i = 0; i < 70; ++i) display::wait_retrace_end();

    Measured measured;
    // Subtracted from each clock reading below, to put it on the scale of the records.
    const std::int64_t origin = pacing::clock_origin_ns();
    // A turn counts as two retraces: at 70.086 Hz, 12 s come to 420.5, cut to 420 turns.
    const std::int64_t turns = std::int64_t(options.seconds * frame_rate_hz / 2.0);
    // Started only now, so the settling frames are not in the log.
    pacing::start_recording();
    // Read just before the start time, and again just after the end time, so the CPU figure covers
    // the whole measured span.
    const std::int64_t cpu_start = cpu_time_ns();
    measured.start_ns = pacing::monotonic_ns() - origin;
    for (std::int64_t turn = 0; turn < turns; ++turn) {
        // True for one turn only, so there is a single stall with about as many turns before it as
        // after.
        if (options.stall_ms > 0 && turn == turns / 2) {
            // Split because nanosleep refuses a second or more in its nanoseconds: 2500 ms becomes
            // 2 s and 500000000 ns.
            timespec pause{options.stall_ms / 1000, long(options.stall_ms % 1000) * 1'000'000};
            // A signal cuts the sleep short and leaves the rest in pause, so the loop sleeps on
            // until the full stall has passed.
            while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
            }
            // Taken after the sleep: the next retrace to end is the earliest that the coming wait
            // can be on time for.
            measured.stall_frame = platform::pc::next_retrace_end_after(pacing::monotonic_ns() - origin);
        }
        display::wait_retrace_end();
        palette::rotate_palette();
        // Takes one waiting key a turn and drops it, so typing does not end the run. The test
        // comes first because the loop must not block on a read.
        if (platform::key_available()) platform::read_key();
    }
    measured.end_ns = pacing::monotonic_ns() - origin;
    measured.cpu_ns = cpu_time_ns() - cpu_start;
    // Recording stops before compute_statistics() reads the log.
    pacing::stop_recording();
    display::set_video_mode(display::text_mode);

    if (options.output.empty()) {
        print_report(stdout, compute_statistics(records, measured));
        std::fflush(stdout);
    } else {
        // The report is written under another name and renamed when complete, so FILE never holds
        // half a report and an earlier one survives a failure.
        const std::string temporary = options.output + ".tmp";
        std::FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "pacing-report: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
            platform::exit_process(1);
        }
        print_report(out, compute_statistics(records, measured));
        const bool written = std::fclose(out) == 0;
        // A failed close skips the rename, and either failure removes the temporary file.
        if (!written || std::rename(temporary.c_str(), options.output.c_str()) != 0) {
            std::fprintf(stderr, "pacing-report: cannot write %s: %s\n", options.output.c_str(), std::strerror(errno));
            std::remove(temporary.c_str());
            platform::exit_process(1);
        }
    }
    platform::exit_process(0);
}

// True only when the whole text is one finite number within the bounds, both included: "12"
// passes, "12s" stops at the s and fails. Null, for a missing argument, is refused too. The value
// may be written even on failure, so callers use it only after true.
bool parse_number(const char* text, double low, double high, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtod sets errno when a number is out of range but does not clear it on success.
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

// Status 2 marks a wrong command line, apart from the 1 that run() gives for a failed write.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pacing-report: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Settles the whole command line before the window backend is touched. When an option is repeated,
// the last one counts.
void parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Only looked at here: an option that takes a value steps over it with its own ++i, and
        // the others leave it to be read as the next option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0;
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (option == "--version") {
            std::printf("pacing-report (corvisham-advert) %s\n%s", project_version::version, project_version::notice);
            std::exit(0);
        } else if (option == "--seconds") {
            if (!parse_number(value, 1, 600, number)) fail("--seconds needs a number from 1 to 600");
            options.seconds = number;
            ++i;
        } else if (option == "--refresh-hz") {
            if (!parse_number(value, 10, 1000, number)) fail("--refresh-hz needs a number from 10 to 1000");
            options.refresh_hz = number;
            ++i;
        } else if (option == "--stall-ms") {
            // The floor test refuses fractions such as 250.5, which the cast to int would quietly
            // cut.
            if (!parse_number(value, 0, 5000, number) || number != std::floor(number))
                fail("--stall-ms needs a whole number from 0 to 5000");
            options.stall_ms = int(number);
            ++i;
        } else if (option == "--presentation") {
            if (value && std::strcmp(value, "retrace") == 0)
                options.presentation = pacing::Presentation::at_retrace;
            else if (value && std::strcmp(value, "refresh") == 0)
                options.presentation = pacing::Presentation::at_display_refresh;
            else
                fail("--presentation needs 'retrace' or 'refresh'");
            ++i;
        } else if (option == "--fullscreen") {
            options.fullscreen = true;
        } else if (option == "--floor") {
            options.floor = true;
        } else if (option == "--output") {
            // An empty name is refused because an empty output already means standard output.
            if (!value || !*value) fail("--output needs a file name");
            options.output = value;
            ++i;
        } else {
            fail("unknown option '" + option + "'");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    parse_options(argc, argv);
    // The backend is set up before run_program starts the loop: how to present, where to record
    // and, when asked, fullscreen and the floor. The refresh rate is passed in both modes, though
    // replay() also uses it on its own.
    pacing::set_presentation(options.presentation, options.refresh_hz);
    pacing::attach_log(&records);
    if (options.fullscreen) pacing::start_fullscreen();
    if (options.floor) pacing::draw_floor_only();
    return platform::run_program(run);
}
