// A window given to the process as a video: the emulated VGA drawn through Xlib into a window
// another program made (a screensaver daemon's, its settings' preview), into the root window,
// or into a plain window of its own. No SDL, no keyboard.
#pragma once

#include <cstdint>

#include "platform/look/look.h"
#include "platform/unix/process.h"

namespace platform::foreign_window {

enum class Place : std::uint8_t {
    given,  // the window whose id is given
    root,   // the screen's root window, cleared again at the end
    own,    // a window of its own, 640 x 480, that the user may resize and close
};

struct Target {
    Place place;
    unsigned long id;  // the window, for Place::given
    look::Look look;   // crt where the visual is true colour; 8-bit pseudo-colour stays sharp
};

// Called before run_program: where the video draws, and in which look.
void draw_into(const Target& target);

// The video's table for process::host_video. open connects to the display ($DISPLAY), finds
// or makes the window and attaches the Xlib drawer; run follows the window's size and
// exposures and shows each frame as its retrace ends; close clears the root window where the
// picture was drawn there. The target destroyed (or the own window closed, or this client
// killed) ends the process with 0; the display lost, with one line and 1.
extern const process::Video video;

}  // namespace platform::foreign_window
