// Where the pacing report reaches into the window backend: its records and experiments.
//
// The window (window.cpp) and the CPU path's picture (cpu_picture.cpp) read these hooks; only
// pacing.cpp, linked into the pacing report alone, sets them, before run_program. In the
// programs every hook stays empty and none of the experiments' code is linked.
#pragma once

#include <cstdint>

#include "platform/unix/process.h"
#include "platform/window/pacing.h"

namespace platform::window::pacing_hooks {

struct Hooks {
    // The window goes fullscreen when it is first shown.
    bool start_fullscreen = false;
    // Sleeps until the next tick of a display refresh clock and returns when it was due (on
    // the emulated clock); the window then shows the newest frame whose retrace has ended,
    // instead of each emulated frame at its own retrace (Presentation::at_display_refresh).
    std::int64_t (*wait_for_refresh)() = nullptr;
    // Called on the main thread for each emulated frame (or tick) with what became of it;
    // content is the frame drawn or kept, nullptr for a missed or hidden one.
    void (*on_frame)(std::int64_t frame, std::int64_t due_ns, pacing::Outcome outcome,
                     const process::Frame* content) = nullptr;
    // Fills the picture's width x height pixels (pitch pixels a row) on the CPU path instead
    // of converting and scaling the frame (pacing::draw_floor_only).
    void (*fill_picture)(const process::Frame& frame, std::uint32_t* pixels, int pitch, int width,
                         int height) = nullptr;
};

inline Hooks hooks;

// Which way the window draws its frames, in a few words, written when the window opened.
inline char drawing_path[160] = "CPU";

}  // namespace platform::window::pacing_hooks
