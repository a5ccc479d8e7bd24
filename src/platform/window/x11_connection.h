// The X connection's faults as ways out: the window destroyed or its client killed by another
// client, and the display going away.
#pragma once

struct SDL_Window;

namespace platform::window {

// Called once the window exists, on the main thread. Replaces Xlib's handlers, which print
// several lines and exit(). An error on the window itself (another client destroyed it) and a
// connection closed while the display still takes connections (another client killed ours,
// as xkill does) call on_window_gone; a connection lost with the display call
// on_display_lost with the display's name. Neither returns. Does nothing when SDL is not on
// X11.
void watch_x11_connection(SDL_Window* window, void (*on_window_gone)(),
                          void (*on_display_lost)(const char* display_name));

}  // namespace platform::window
