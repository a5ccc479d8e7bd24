// The SDL window as a video of the host process: the emulated VGA shown in a window, the
// keyboard read from it.
#pragma once

#include <cstddef>

#include "platform/unix/process.h"

namespace platform::window {

// The window's table for process::host_video. open makes the window (hidden until the
// program switches to graphics) and chooses its drawer; run shows the frames and handles the
// window's events; nothing to close.
extern const process::Video video;

// Called by the video choice instead of video.open when another video may follow: opens the
// window as video.open does, but leaves the reason for a failure in reason, as one line
// without the program's name ("cannot open a window: ..."), instead of writing it.
bool try_open(const char* program_name, char* reason, std::size_t reason_size);

}  // namespace platform::window
