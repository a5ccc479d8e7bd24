// The foreign-window video: the emulated VGA drawn through Xlib into a window it is given.
//
// What it does: the picture at 4:3 with sharp pixels and black bars (the Xlib drawer,
// window/drawer_x11.h, through MIT-SHM where the server grants it), following every resize
// (ConfigureNotify) and exposure of the window, on every visual the drawer takes (true colour
// of 15 to 30 bits, 8-bit pseudo-colour through a colour map of its own). What it never does:
// map, unmap, raise, move or close a window it did not make, read keys, or write to the
// terminal but one line on a real error.
//
// Main thread: events and frames, under `drawing`, which close() takes too (from whichever
// thread ends the process), so that no frame is put after the root window is cleared.
#include "platform/foreign_window/foreign_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/pc/retrace_clock.h"
#include "platform/host/presenter.h"
#include "platform/window/drawer_x11.h"

namespace platform::foreign_window {
namespace {

constexpr int own_width = 640;
constexpr int own_height = 480;

struct VideoState {
    Target target{Place::own, 0, look::Look::sharp};
    const char* program_name = "program";
    Display* display = nullptr;
    char display_name[256] = "";
    ::Window window = 0;
    Atom delete_window = 0;  // WM_DELETE_WINDOW, for the own window
    int width = 0;           // the window's size, as its last ConfigureNotify says
    int height = 0;
    bool opened = false;     // the window was found; its loss from here on ends the process
    bool missing = false;    // while opening: the window id names no window

    std::recursive_mutex drawing;
    bool closed = false;                  // close() ran: nothing more is put on screen
    std::atomic<bool> connection_lost{false};

    bool current = false;   // on_screen is drawn and nothing has disturbed it since
    bool exposed = true;    // something covered the window: put all of it on screen again
    process::Frame on_screen;
    std::uint64_t drawn_content = 0;
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
VideoState& state = *new VideoState;

const window::Drawer& drawer = window::x11_drawer::drawer;

// ---- The connection's faults ------------------------------------------------------------------

// An error on the window itself: another client destroyed it (as the daemon does when it ends
// a hack, before or after its SIGTERM). Others are left alone.
int on_error(Display*, XErrorEvent* error) {
    const bool on_window = error->resourceid == state.window;
    if (on_window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        if (!state.opened)
            state.missing = true;
        else
            process::end_process(0);
    }
    return 0;
}

// The connection is gone. A display that still answers closed this client alone (xkill).
int on_io_error(Display*) {
    state.connection_lost = true;
    if (Display* probe = XOpenDisplay(state.display_name)) {
        (void)probe;  // left open: the process ends now
        process::end_process(0);
    }
    std::fprintf(stderr, "%s: lost the connection to display %s\n", state.program_name, state.display_name);
    process::end_process(1);
}

// ---- Frames -----------------------------------------------------------------------------------

void window_size(int& width, int& height) {
    width = state.width;
    height = state.height;
}

void invalidate_picture() {
    drawer.invalidate();
    state.current = false;
}

void present_frame(std::int64_t frame) {
    using presenter::Action;
    const presenter::Offer newest = process::newest_offer();
    const presenter::Screen screen{true, state.current && !state.exposed, state.drawn_content};
    const std::int64_t give_up = process::now_ns() + presenter::wait_patience_ns;
    const Action action = process::decide_presentation(frame, newest, screen, give_up);
    if (action != Action::draw) return;
    state.drawn_content = process::copy_newest_frame(state.on_screen);
    state.current = drawer.draw(state.on_screen, state.drawn_content, state.exposed);
    if (state.current) state.exposed = false;
}

void handle_event(const XEvent& event) {
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window != state.window) break;
        if (event.xconfigure.width != state.width || event.xconfigure.height != state.height) {
            state.width = event.xconfigure.width;
            state.height = event.xconfigure.height;
            invalidate_picture();
        }
        break;
    case Expose:
        state.exposed = true;
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == state.window) process::end_process(0);
        break;
    case ClientMessage:
        if (state.delete_window && Atom(event.xclient.data.l[0]) == state.delete_window) process::end_process(0);
        break;
    default:
        break;
    }
}

void pump_events() {
    while (XPending(state.display) > 0) {
        XEvent event;
        XNextEvent(state.display, &event);
        handle_event(event);
    }
}

// The main thread: just after each retrace's end, once the program's thread has handed the
// frame over, the events and then the frame.
[[noreturn]] void run() {
    std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    for (;;) {
        process::sleep_until_ns(process::origin_ns() + presenter::present_at_ns(frame));
        {
            std::lock_guard guard(state.drawing);
            if (state.closed) break;
            pump_events();
            present_frame(frame);
        }
        frame = presenter::next_frame_to_present(frame, process::emulated_ns());
    }
    for (;;) pause();  // the process is ending on another thread
}

// The root window given back as it was: its own background and colour map. A window of
// another client is left as it stands, and the own window goes with the connection.
void close() {
    // A display that stops answering must not hold the end up: 50 ms at most. (Tried in a
    // loop: ThreadSanitizer does not see a timed lock.)
    std::unique_lock guard(state.drawing, std::defer_lock);
    const std::int64_t give_up = process::now_ns() + 50'000'000;
    while (!guard.try_lock()) {
        if (process::now_ns() > give_up) return;
        process::sleep_until_ns(process::now_ns() + 1'000'000);
    }
    state.closed = true;
    if (!state.opened || state.connection_lost || state.target.place != Place::root) return;
    const int screen = DefaultScreen(state.display);
    XSetWindowColormap(state.display, state.window, DefaultColormap(state.display, screen));
    XInstallColormap(state.display, DefaultColormap(state.display, screen));
    XClearWindow(state.display, state.window);
    XSync(state.display, False);
}

// ---- Opening ----------------------------------------------------------------------------------

::Window make_own_window() {
    const int screen = DefaultScreen(state.display);
    XSetWindowAttributes attributes;
    attributes.background_pixel = BlackPixel(state.display, screen);
    const ::Window made = XCreateWindow(state.display, RootWindow(state.display, screen), 0, 0, own_width, own_height,
                                        0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(state.display, made, state.program_name);
    XClassHint class_hint;
    char name[] = "advert-saver";
    char class_name[] = "Advert-saver";
    class_hint.res_name = name;
    class_hint.res_class = class_name;
    XSetClassHint(state.display, made, &class_hint);
    state.delete_window = XInternAtom(state.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(state.display, made, &state.delete_window, 1);
    return made;
}

bool open_video(const char* program_name) {
    state.program_name = program_name;
    XInitThreads();  // close() may run on the signal thread
    const char* name = std::getenv("DISPLAY");
    state.display = XOpenDisplay(nullptr);
    if (!state.display) {
        if (name && *name)
            std::fprintf(stderr, "%s: cannot connect to display %s\n", program_name, name);
        else
            std::fprintf(stderr, "%s: no display (is DISPLAY set?)\n", program_name);
        return false;
    }
    std::snprintf(state.display_name, sizeof state.display_name, "%s", DisplayString(state.display));
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);

    switch (state.target.place) {
    case Place::given: state.window = state.target.id; break;
    case Place::root: state.window = RootWindow(state.display, DefaultScreen(state.display)); break;
    case Place::own: state.window = make_own_window(); break;
    }
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(state.display, state.window, &attributes);
    XSync(state.display, False);
    if (!found || state.missing) {
        std::fprintf(stderr, "%s: no window 0x%lx on display %s\n", program_name, state.window, state.display_name);
        return false;
    }
    state.width = attributes.width;
    state.height = attributes.height;
    // Only events every client may select: the daemon keeps its own on the same window.
    XSelectInput(state.display, state.window, StructureNotifyMask | ExposureMask);

    window::set_look(state.target.look);
    char why[256];
    const window::x11_drawer::Target target{state.display, state.window, window_size, true, true};
    if (!window::x11_drawer::attach(target, why, sizeof why)) {
        std::fprintf(stderr, "%s: cannot show the picture on this display: %s\n", program_name, why);
        return false;
    }
    if (state.target.place == Place::own) XMapWindow(state.display, state.window);
    XSync(state.display, False);
    state.opened = true;
    return true;
}

}  // namespace

void draw_into(const Target& target) { state.target = target; }

const process::Video video{open_video, run, close, nullptr, nullptr, nullptr};

}  // namespace platform::foreign_window
