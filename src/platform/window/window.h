// The SDL window as a video of the host process: the emulated VGA shown in a window, the
// keyboard read from it.
#pragma once

#include "platform/unix/process.h"

namespace platform::window {

// The window's table for process::host_video. open makes the window (hidden until the
// program switches to graphics) and chooses its drawer; run shows the frames and handles the
// window's events; nothing to close.
extern const process::Video video;

}  // namespace platform::window
