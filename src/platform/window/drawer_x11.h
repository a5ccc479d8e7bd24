// The Xlib drawer's attachment to an X window: the SDL window's (drawer.cpp), or a window the
// screensaver's video is given. No SDL here.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>

#include "platform/window/drawer.h"

namespace platform::window::x11_drawer {

// The window the drawer draws into, and how.
struct Target {
    Display* display;
    ::Window window;
    // The window's size in pixels now, asked at each draw.
    void (*size)(int& width, int& height);
    // Puts the picture through MIT-SHM where the server grants the shared memory (it refuses
    // a client of another user than its own, and a remote one), else through XPutImage.
    bool shared_memory;
    // On 8-bit pseudo-colour, a frame whose canvas did not change since the last one put is
    // shown by the colour map's store alone.
    bool colours_alone_when_canvas_kept;
};

// Called once, on the thread that draws. False, with the reason in why, when the window's
// visual cannot show the picture.
bool attach(const Target& target, char* why, std::size_t why_size);

}  // namespace platform::window::x11_drawer
