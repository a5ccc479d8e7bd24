// The headless backend's controls: a virtual VGA with a virtual clock, for tests and capture.
//
// A run is synchronous: run() calls the program's entry on the calling thread and returns
// its exit code. Each wait_retrace_end advances the virtual clock by one frame; the test
// sees every retrace through its observer and can read the canvas (platform::video_memory)
// and the registers (platform::dac_registers) there, exactly as the display would show them.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pc/text_console.h"
#include "platform/platform.h"

namespace platform::headless {

// Special results of run() besides the program's own exit codes 0..255.
constexpr int run_frame_limit = -1;  // the run passed Options::frame_limit frames
constexpr int run_starved = -2;      // the program waited for a key that never comes

using TextCell = pc::text_console::TextCell;
constexpr int text_columns = pc::text_console::columns;
constexpr int text_rows = pc::text_console::rows;

struct Options {
    TimeOfDay time{12, 34, 56, 78};
    std::uint8_t console_attribute = 0x07;  // the cell under the cursor at program start
    std::uint64_t frame_limit = 1'000'000;  // ends runs that would never end
};

// What reaches the program's keyboard, and when. A key scheduled at frame f is in the
// buffer once f retraces have passed (frame 0: typed before the program started).
void schedule_key(std::uint64_t frame, std::uint16_t bios_word);
void schedule_ascii(std::uint64_t frame, char character);  // scan code 0
void schedule_ctrl_break(std::uint64_t frame);

struct Observer {
    // At every retrace, once its frame number has been counted (the first retrace is 1).
    std::function<void(std::uint64_t frame)> on_retrace;
    std::function<void(std::uint8_t mode)> on_video_mode;  // after each mode switch
    std::function<void(std::uint32_t delay_ms)> on_delay;  // before each pause
};

// Makes a fresh machine: memory, registers, keyboard, console and clock cleared, the
// schedule and observer emptied.
void reset(const Options& options = Options{});
void set_observer(Observer observer);

// Runs entry on this thread and returns its exit code, or run_frame_limit / run_starved.
int run(ProgramEntry entry);

// ---- What a finished (or observed) run left ----------------------------------------------
std::uint64_t frame();                 // retraces so far
std::uint64_t delayed_ms();            // milliseconds of delay() so far
std::uint8_t video_mode();             // the mode in force
const TextCell* text_screen();         // text_rows x text_columns cells, row by row
int cursor_row();                      // 0-based
int cursor_column();                   // 0-based
std::uint8_t text_foreground();        // the console's current foreground colour

}  // namespace platform::headless
