// The window: the emulated VGA's frames shown in an SDL2 window, the keyboard read from it.
//
// A video of the host process (unix/process.h): the process runs the program's thread, the
// signals and the clock, and calls this file on the main thread alone. Here: the SDL window,
// its events, keys and fullscreen, feeding the keyboard buffer (pc/), and the presenter,
// which shows each handed-over frame just after its retrace ends (presenter.h decides)
// through the drawer (drawer.h), which owns every surface and texture.
//
// What it does: keys by SDL's scancodes (the keys' USB usages) through host/keymap.cpp to
// BIOS words, letters by the keyboard layout; Ctrl+Pause or Ctrl+Scroll Lock is Ctrl-Break;
// Alt+Enter or F11 switches fullscreen, F12 the look (sharp or crt); closing the window ends
// the program with 255. Any size: the picture at 4:3, letterboxed; hidden in text mode. On X11
// or Wayland, as the environment names them. Depths: whatever SDL can draw into (a frame
// turned into 8-bit RGB through its registers, on the CPU or the GPU), and through Xlib
// 30-bit true colour and 8-bit pseudo-colour (the registers in the X colour map); a palette
// pass is shown with the frame it was handed over with, never apart from it.
// What it lacks: a mouse (the pointer is hidden in fullscreen), sound, and visuals whose
// colours it cannot choose (8-bit static or grey: refused with the reason).
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/host/keymap.h"
#include "platform/pc/pc.h"
#include "platform/host/picture_fit.h"
#include "platform/pc/retrace_clock.h"
#include "platform/window/drawer.h"
#include "platform/window/drawing_path.h"
#include "platform/window/pacing_hooks.h"
#include "platform/window/x11_connection.h"

namespace platform::window {
namespace {

using pacing_hooks::hooks;

struct WindowState {
    const char* program_name = "program";
    SDL_Window* window = nullptr;
    const Drawer* drawer = nullptr;
    bool shown = false;
    bool fullscreen = false;
    bool minimised = false;
    bool current = false;   // on_screen is drawn and nothing has disturbed it since
    bool exposed = true;    // something covered the window: put all of it on screen again
    process::Frame on_screen;          // the offer drawn last
    std::uint64_t drawn_content = 0;   // its offer's content
    std::int64_t title_until_ns = 0;   // the title names the look until then (0: it does not)
};

// How long the title names the look after it changed.
constexpr std::int64_t look_title_ns = 2'000'000'000;

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
WindowState& state = *new WindowState;

void record_frame(std::int64_t frame, std::int64_t due_ns, pacing::Outcome outcome,
                  const process::Frame* content) {
    if (hooks.on_frame) hooks.on_frame(frame, due_ns, outcome, content);
}

// The picture on screen is gone or misplaced: the drawer lays out and draws all again.
void invalidate_picture() {
    state.drawer->invalidate();
    state.current = false;
}

bool window_visible() {
    return state.shown && !state.minimised &&
           (SDL_GetWindowFlags(state.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

// Shows emulated frame `frame` (due at due_ns): the newest offer, once the one the program
// promised for this frame is in or the presenter's patience is out.
void present_frame(std::int64_t frame, std::int64_t due_ns) {
    using presenter::Action;
    const presenter::Offer newest = process::newest_offer();
    const presenter::Screen screen{window_visible(), state.current && !state.exposed, state.drawn_content};
    const std::int64_t give_up = process::now_ns() + presenter::wait_patience_ns;
    const Action action = process::decide_presentation(frame, newest, screen, give_up);
    if (action == Action::hide) {
        record_frame(frame, due_ns, pacing::Outcome::hidden, nullptr);
        return;
    }
    if (action == Action::keep) {
        record_frame(frame, due_ns, pacing::Outcome::unchanged, &state.on_screen);
        return;
    }
    state.drawn_content = process::copy_newest_frame(state.on_screen);
    state.current = state.drawer->draw(state.on_screen, state.drawn_content, state.exposed);
    if (!state.current) return;
    state.exposed = false;
    record_frame(frame, due_ns, pacing::Outcome::drawn, &state.on_screen);
}

// ---- Window ---------------------------------------------------------------------------------

void set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(state.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    state.fullscreen = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    invalidate_picture();
}

// The look changed: the drawer draws it from the next frame, and the title says it for a
// while, and why the picture stays sharp where it does.
void switch_look(look::Look look) {
    set_look(look);
    invalidate_picture();
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(state.window, &width, &height);
    const char* why_sharp = "";
    char too_small[80];
    if (look == look::Look::crt && !state.drawer->shows_crt()) {
        why_sharp = " (sharp on this display)";
    } else if (look == look::Look::crt && look::crt_line_count(host::fit_picture(width, height).height) == 0) {
        std::snprintf(too_small, sizeof too_small, " (sharp below %d pixels tall)",
                      int(std::ceil(platform::frame_height * look::crt_parameters.min_line_pixels)));
        why_sharp = too_small;
    }
    char title[200];
    std::snprintf(title, sizeof title, "%s: %s look%s", state.program_name, look::look_name(look), why_sharp);
    SDL_SetWindowTitle(state.window, title);
    state.title_until_ns = process::now_ns() + look_title_ns;
}

void follow_title() {
    if (state.title_until_ns == 0 || process::now_ns() < state.title_until_ns) return;
    SDL_SetWindowTitle(state.window, state.program_name);
    state.title_until_ns = 0;
}

// Shows the window in graphics mode and hides it in text mode, as the newest offer says.
void follow_mode() {
    const bool graphics = process::newest_offer().graphics;
    if (graphics == state.shown) return;
    if (graphics) {
        SDL_ShowWindow(state.window);
        SDL_RaiseWindow(state.window);
        if (hooks.start_fullscreen) {
            hooks.start_fullscreen = false;
            set_fullscreen(true);
        }
    } else {
        SDL_HideWindow(state.window);
    }
    state.shown = graphics;
    state.minimised = false;
    invalidate_picture();
}

void handle_key(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Window hotkeys: taken here, never seen by the program.
    if ((alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) || sym == SDLK_F11) {
        if (!key.repeat) set_fullscreen(!state.fullscreen);
        return;
    }
    if (sym == SDLK_F12) {  // sharp or crt
        if (!key.repeat)
            switch_look(current_look() == look::Look::crt ? look::Look::sharp : look::Look::crt);
        return;
    }
    const bool pause = sym == SDLK_PAUSE || key.keysym.scancode == SDL_SCANCODE_PAUSE;
    const bool scroll_lock = key.keysym.scancode == SDL_SCANCODE_SCROLLLOCK;
    if (ctrl && (pause || scroll_lock)) {
        if (!key.repeat) {
            pc::push_ctrl_break();
            process::notify_input();
        }
        return;
    }
    // SDL's scancodes are the keys' USB usages; letters take their character from the layout.
    const host::KeyModifiers modifiers{(mod & KMOD_SHIFT) != 0, ctrl, alt, (mod & KMOD_CAPS) != 0,
                                     (mod & KMOD_NUM) != 0};
    const char letter = (sym >= 'a' && sym <= 'z') ? char(sym) : 0;
    if (std::uint16_t word = host::bios_word_of_key(std::uint16_t(key.keysym.scancode), modifiers, letter)) {
        pc::push_key(word);
        process::notify_input();
    }
}

void handle_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        process::end_process(255);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        state.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        state.minimised = false;
        invalidate_picture();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        invalidate_picture();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        state.minimised = false;
        state.exposed = true;
        break;
    default:
        break;
    }
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        process::end_process(255);
        break;
    case SDL_KEYDOWN:
        handle_key(event.key);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        invalidate_picture();
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        break;
    default:
        break;
    }
}

// Handles the events that came in since the last tick (at most a frame ago) and the
// program's mode switches.
void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    follow_mode();
    follow_title();
}

// The main thread: just after each retrace's end, once the program's thread has handed the
// frame over, events and then a frame (or at each tick of the pacing report's refresh clock).
[[noreturn]] void run() {
    std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    for (;;) {
        if (hooks.wait_for_refresh) {
            const std::int64_t due_ns = hooks.wait_for_refresh();
            pump_events();
            present_frame(presenter::newest_ended_frame(process::emulated_ns()), due_ns);
            continue;
        }
        process::sleep_until_ns(process::origin_ns() + presenter::present_at_ns(frame));
        pump_events();
        present_frame(frame, pc::retrace_start_ns(frame));
        const std::int64_t next = presenter::next_frame_to_present(frame, process::emulated_ns());
        for (std::int64_t missed = frame + 1; missed < next; ++missed)
            record_frame(missed, pc::retrace_start_ns(missed), pacing::Outcome::missed, nullptr);
        frame = next;
    }
}

// ---- Opening --------------------------------------------------------------------------------

// Whether a Wayland compositor answers at `name`, tried before SDL, which would let libwayland
// complain on the error output when it does not.
bool wayland_answers(const char* name) {
    char path[sizeof(sockaddr_un::sun_path)];
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int length;
    if (name[0] == '/')
        length = std::snprintf(path, sizeof path, "%s", name);
    else if (runtime && *runtime)
        length = std::snprintf(path, sizeof path, "%s/%s", runtime, name);
    else
        return false;
    if (length < 0 || std::size_t(length) >= sizeof path) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, std::size_t(length) + 1);
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

void on_window_gone() { process::end_process(255); }

void on_display_lost(const char* display_name) {
    std::fprintf(stderr, "%s: lost the connection to display %s\n", state.program_name, display_name);
    process::end_process(1);
}

// Says why no window could be opened, in the reason buffer of try_open.
struct Refusal {
    char* text = nullptr;
    std::size_t size = 0;
};
Refusal refusal;

[[gnu::format(printf, 1, 2)]] bool refuse(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(refusal.text, refusal.size, format, arguments);
    va_end(arguments);
    return false;
}

// Starts SDL's video on a desktop's display. Only a desktop's display will do: never SDL's
// off-screen fallback, and no other driver is tried (and heard complaining) than the ones
// the environment names, unless the user chose a driver.
bool start_sdl() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = display && *display;
    const bool names_wayland = wayland && *wayland;
    const bool has_wayland = names_wayland && wayland_answers(wayland);
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        if (!has_x11 && !has_wayland) {
            if (names_wayland) return refuse("cannot open a window: cannot connect to display %s", wayland);
            return refuse("cannot open a window: no display (is DISPLAY set?)");
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x11 && has_wayland ? "x11,wayland"
                                          : has_x11             ? "x11"
                                                                : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (chosen && *chosen) return refuse("cannot open a window: %s", SDL_GetError());
        return refuse("cannot open a window: cannot connect to display %s", has_x11 ? display : wayland);
    }
    return true;
}

}  // namespace

namespace {

// Whether folder holds an entry whose name starts with one of the prefixes.
bool has_entry(const char* folder, std::initializer_list<const char*> prefixes) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        for (const char* prefix : prefixes)
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) found = true;
    closedir(dir);
    return found;
}

// Whether the machine has a device a GPU driver draws through (drawing_path.h's
// automatic_request): a DRM node or NVIDIA's.
bool has_gpu_device() { return has_entry("/dev/dri", {"card", "renderD"}) || has_entry("/dev", {"nvidia"}); }

}  // namespace

bool try_open(const char* program_name, char* reason, std::size_t reason_size) {
    state.program_name = program_name;
    refusal = Refusal{reason, reason_size};
    if (!start_sdl()) return false;
    // Before any window: an OpenGL driver that cannot make a context raises X errors.
    install_x11_error_handlers(on_window_gone, on_display_lost);
    prefer_pseudo_colour_visual();
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = host::default_window_scale(usable.w, usable.h);
    const DrawingRequest request = automatic_request(drawing_request(std::getenv("CORVISHAM_DRAWING")), has_gpu_device());
    look::Look look = look::Look::sharp;  // anything but sharp or crt: sharp
    look::look_from_name(std::getenv("CORVISHAM_LOOK"), look);
    set_look(look);
    // An OpenGL window from the start where the GPU may be used: SDL would otherwise make the
    // window anew for its renderer.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const int width = host::unit_picture_width * scale;
    const int height = host::unit_picture_height * scale;
    if (request != DrawingRequest::cpu && request != DrawingRequest::no_gpu)
        state.window = SDL_CreateWindow(program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, flags | SDL_WINDOW_OPENGL);
    // No OpenGL here (no driver, no visual): the CPU path in a plain window.
    const bool opengl_window = state.window != nullptr;
    if (!state.window)
        state.window = SDL_CreateWindow(program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, flags);
    if (!state.window) {
        refuse("cannot open a window: %s", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(state.window, host::unit_picture_width, host::unit_picture_height);
    SDL_StopTextInput();
    state.drawer = open_drawer(state.window, request, opengl_window, pacing_hooks::drawing_path,
                               sizeof pacing_hooks::drawing_path);
    if (!state.drawer) {
        refuse("cannot show the picture on this display: %s", pacing_hooks::drawing_path);
        SDL_Quit();
        return false;
    }
    watch_x11_window(state.window);  // after the renderer, which may have made the window anew
    return true;
}

namespace {

bool open_window(const char* program_name) {
    char reason[256];
    if (try_open(program_name, reason, sizeof reason)) return true;
    std::fprintf(stderr, "%s: %s\n", program_name, reason);
    return false;
}

}  // namespace

const process::Video video{open_window, run, nullptr, nullptr, nullptr, nullptr};

}  // namespace platform::window
