// The X connection's faults as ways out, through Xlib's error handlers.
#include "platform/window/x11_connection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::window {
namespace {

struct Watch {
    ::Window window = 0;
    void (*on_window_gone)() = nullptr;
    void (*on_display_lost)(const char*) = nullptr;
    char display_name[256] = "";
};

Watch watch;

// Errors SDL expects it catches with handlers of its own around the request; any that reach
// this one on the window mean it is gone. Others are ignored, as SDL's calls go on without them.
int on_error(Display*, XErrorEvent* error) {
    const bool on_window = error->resourceid == watch.window;
    if (on_window && (error->error_code == BadWindow || error->error_code == BadDrawable))
        watch.on_window_gone();
    return 0;
}

// The connection is gone. A display that still answers closed this client alone.
int on_io_error(Display*) {
    if (!watch.on_display_lost) return 0;
    if (Display* probe = XOpenDisplay(watch.display_name)) {
        (void)probe;  // left open: the process ends now
        watch.on_window_gone();
    }
    watch.on_display_lost(watch.display_name);
    return 0;
}

}  // namespace

void install_x11_error_handlers(void (*on_window_gone)(), void (*on_display_lost)(const char* display_name)) {
    watch.on_window_gone = on_window_gone;
    watch.on_display_lost = on_display_lost;
    const char* name = std::getenv("DISPLAY");
    std::snprintf(watch.display_name, sizeof watch.display_name, "%s", name ? name : "");
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

void prefer_pseudo_colour_visual() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    XVisualInfo pseudo_colour;
    if (DefaultDepth(display, screen) == 8 && XMatchVisualInfo(display, screen, 8, PseudoColor, &pseudo_colour)) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", pseudo_colour.visualid);
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);  // SDL_VIDEO_X11_WINDOW_VISUALID still rules
    }
    XCloseDisplay(display);
}

void watch_x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watch.window = info.info.x11.window;
    std::snprintf(watch.display_name, sizeof watch.display_name, "%s",
                  DisplayString(info.info.x11.display));
}

}  // namespace platform::window
