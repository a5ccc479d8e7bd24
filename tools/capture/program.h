// The two programs as the capture tool runs them: entry points and the landmarks of their runs.
#pragma once

#include <cstdint>
#include <string>

#include "palette/fades.h"
#include "palette/rotation.h"
#include "platform/headless/headless.h"

namespace capture {

enum class Program { advert, tiletest };

// Frames are numbered by the retrace that ends them, at 70.086 a second: frame 1 is what the
// display shows up to the first retrace, and the picture of frame N is the canvas and the
// registers as they stand when retrace N comes.

// advert's paced phases, in frames: the logo and palette fade-ins before the show loop, the
// fade-out and the retrace before text mode after it.
constexpr std::uint64_t advert_show_frame =  // the fade-in's finished picture, 193
    1 + palette::logo_fade_in_frames + palette::palette_fade_in_frames;
constexpr std::uint64_t advert_frames_after_show_loop =
    palette::fade_out_frames + palette::return_to_text_mode_frames;
// One whole cycle of the show loop: a turn for each rotation of the ring.
constexpr std::uint64_t advert_cycle_frames =
    palette::rotation_cycle_steps * palette::show_loop_turn_frames;

// Called by the option parser: "advert" or "tiletest"; throws UsageError otherwise.
Program parse_program(const std::string& name);
const char* program_name(Program program);

// Called by the runs: the program's entry point for the headless machine.
platform::ProgramEntry program_entry(Program program);

// The frame at which Esc (tiletest: any key) arrives when --esc-frame is not given: advert
// shows one whole cycle of its show loop, tiletest waits one second.
std::uint64_t default_key_frame(Program program);

// One run as the user asked for it: the program, its time of day, the console's colours at
// start (background << 4 | foreground) and the frame at which Esc (tiletest: any key) arrives.
struct RunSetup {
    Program program = Program::advert;
    platform::TimeOfDay time{12, 34, 56, 78};
    std::uint8_t console_attribute = 0x07;
    std::uint64_t key_frame = 0;
};

// Called for each run: makes a fresh headless machine, runs the program on it to its end with
// the observer watching, and leaves the machine as the run left it (the text console).
// Throws CaptureError if the program does not end by itself with exit code 0.
void run_headless(const RunSetup& setup, platform::headless::Observer observer);

// What one run looked like, measured by running it once.
struct RunShape {
    std::uint64_t last_frame = 0;      // the last retrace before the program ended
    std::uint64_t show_frame = 0;      // advert: the show loop's first picture; tiletest: 1
    std::uint64_t show_end_frame = 0;  // the last frame of the show loop (tiletest: of the tile)
};

// Called before capturing: runs the program once without observing it and measures it.
RunShape measure_run(const RunSetup& setup);

}  // namespace capture
