// What the window backend records of its own pacing, for the pacing report tool.
//
// Not part of the platform seam: only tools that link the window backend include this. The
// records live in a Log that the tool owns and hands over before run_program; the programs
// attach none and carry no record storage. Recording is off until start_recording().
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::window::pacing {

// How the window puts frames on screen. at_retrace: each emulated frame at its own retrace
// (the default). at_display_refresh: the newest emulated frame at each tick of a display
// refresh clock of refresh_hz, which stands for a display's vertical blank.
enum class Presentation : std::uint8_t { at_retrace, at_display_refresh };

// Called before run_program. Chooses the presentation; refresh_hz matters for
// at_display_refresh only.
void set_presentation(Presentation presentation, double refresh_hz);

// One call of wait_retrace_end: the retrace it waited for and how late it returned.
struct WaitRecord {
    std::int64_t frame;
    std::int64_t lateness_ns;
};

// What became of one emulated frame (at_retrace) or one refresh tick (at_display_refresh).
enum class Outcome : std::uint8_t {
    drawn,      // converted, scaled and put on screen
    unchanged,  // identical to the picture on screen, which stands for it
    missed,     // the presenter came too late: a newer frame was shown instead
    hidden,     // the window was hidden or minimised
};

struct FrameRecord {
    std::int64_t frame;     // the emulated frame shown (or missed)
    std::int64_t tick_ns;   // when it was due: its retrace's start, or the refresh tick
    std::int64_t shown_ns;  // when the presenter finished with it
    std::uint32_t content;  // register 255 packed as 0x00RRGGBB, to follow the palette
    Outcome outcome;
};

constexpr int record_capacity = 1 << 17;  // 31 minutes at 70 frames a second

// The records: waits written by the program's thread, frames by the main thread, each count
// published after its record.
struct Log {
    std::atomic<bool> recording{false};
    std::atomic<int> wait_count{0};
    std::atomic<int> frame_count{0};
    WaitRecord waits[record_capacity];
    FrameRecord frames[record_capacity];
};

// Called before run_program: the window goes fullscreen when it is first shown.
void start_fullscreen();

// Called before run_program, for a floor to compare with: on the CPU path each frame drawn
// only fills the picture's rectangle with one colour (a memset of its pixels; no conversion,
// no scaling), everything else as it is.
void draw_floor_only();

// Called by the tool before run_program, with storage that lives as long as the process.
void attach_log(Log* log);

// Called by a tool's program on the CPU thread: clears the records and starts recording.
void start_recording();
// Called by the tool when it is done; the records stay readable.
void stop_recording();

// The monotonic clock (CLOCK_MONOTONIC, ns) and its time at the end of retrace 0; every
// time in the records is nanoseconds since that origin.
std::int64_t monotonic_ns();
std::int64_t clock_origin_ns();

// Which way the window draws its frames, in a few words ("CPU: ..." or "GPU: ..."), chosen
// when the window opened. Readable from the program's thread.
const char* drawing_path();

}  // namespace platform::window::pacing
