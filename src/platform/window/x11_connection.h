// The X connection's faults as ways out: the window destroyed or its client killed by another
// client, and the display going away.
#pragma once

struct SDL_Window;

namespace platform::window {

// Called on the main thread right after SDL_Init, before any window or OpenGL driver can
// raise an X error. Replaces Xlib's handlers, which print several lines and exit(). A
// connection closed while the display still takes connections (another client killed ours,
// as xkill does) calls on_window_gone; a connection lost with the display calls
// on_display_lost with the display's name. Neither returns. Other X errors are ignored until
// watch_x11_window names the window.
void install_x11_error_handlers(void (*on_window_gone)(), void (*on_display_lost)(const char* display_name));

// Called on the main thread after SDL_Init, before any window. On an 8-bit X display with a
// pseudo-colour visual, asks SDL to make its windows with that visual: SDL would take an
// 8-bit direct- or true-colour one, which cannot show 256 colours of the program's choice.
// Does nothing elsewhere.
void prefer_pseudo_colour_visual();

// Called once the window exists, and again whenever SDL may have made it anew. An X error on
// the window itself (another client destroyed it) calls on_window_gone from then on. Does
// nothing when SDL is not on X11.
void watch_x11_window(SDL_Window* window);

}  // namespace platform::window
