// The window backend: the emulated VGA shown in an SDL2 window, the keyboard read from it.
//
// Two threads. The main thread owns SDL: the window, its events and every frame shown. The
// program runs on a second thread, the emulated CPU, so the picture stays on screen while the
// program computes, waits for a key or pauses. The CPU thread never calls SDL.
//
// The VGA's frame clock runs free at 70.086 Hz from the monotonic clock (retrace_clock.h);
// wait_retrace_end sleeps until a retrace ends. Nothing the window does can hold the clock
// back: a frame the presenter misses is skipped, never queued, and a program that stalls
// finds the next retrace when it wakes, as on the real machine, with no burst of short frames
// to catch up.
//
// Just after each retrace ends the main thread shows the frame that the CRT would have
// scanned before it. When the program slept through that scan in wait_retrace_end (the
// animations always do), its own thread copies canvas and registers at the retrace's end,
// before it runs on, and that copy is shown, so a frame is never torn by the next palette
// pass. Otherwise (the program computing, or waiting for a key) the main thread scans
// video_memory and dac_registers as they stand, as the CRT does.
#include <SDL2/SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/pc/frame.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"
#include "platform/window/pacing.h"
#include "platform/window/picture_scale.h"
#include "platform/window/retrace_clock.h"

namespace platform {
namespace window {
namespace {

constexpr int canvas_bytes = frame_width * frame_height;

struct Frame {
    std::uint8_t canvas[canvas_bytes];
    DacEntry registers[256];
};

enum class Ending : int { none, program, signal, window_closed };

struct WindowState {
    const char* program_name = "program";
    std::int64_t origin_ns = 0;  // monotonic time of the end of retrace 0
    std::thread::id main_thread;

    // Main thread only: SDL and what is on screen.
    SDL_Window* window = nullptr;
    bool shown = false;
    bool fullscreen = false;
    bool minimised = false;
    bool layout_stale = true;   // the surface or its size changed: lay out and draw all
    bool screen_stale = true;   // something covered the picture: draw it again
    SDL_Surface* surface = nullptr;
    int surface_width = 0;
    int surface_height = 0;
    SDL_Surface* shadow = nullptr;  // for a window surface that is not 32-bit xRGB
    PictureRect picture{0, 0, 0, 0};
    ScaleAxis columns;
    ScaleAxis rows;
    std::uint32_t frame_pixels[canvas_bytes];
    std::uint32_t scale_scratch[frame_width + max_picture_side];
    Frame frames[2];   // the frame on screen and the one being prepared
    int on_screen = -1;
    pacing::Presentation presentation = pacing::Presentation::at_retrace;
    double refresh_hz = 60.0;

    // Shared between the threads.
    std::mutex scan_lock;
    Frame scanned;                                 // the frame the CPU thread scanned last
    std::atomic<std::int64_t> cpu_scan_frame{-1};  // its number
    std::atomic<std::int64_t> idle_through{-1};    // the frame the program sleeps through
    std::int64_t last_presented = -1;              // main thread: the newest frame shown
    std::atomic<std::uint8_t> wanted_mode{3};
    std::atomic<Ending> ending{Ending::none};
    std::atomic<int> exit_code{0};
    std::mutex input_lock;
    std::condition_variable input_ready;

    // Set by signal handlers, acted on by the main thread.
    std::atomic<int> interrupts{0};
    std::atomic<int> termination{0};

    // Pacing record (pacing.h).
    std::atomic<bool> recording{false};
    std::atomic<int> wait_records{0};
    std::atomic<int> frame_records{0};
    pacing::WaitRecord waits[pacing::record_capacity];
    pacing::FrameRecord frame_log[pacing::record_capacity];
};

WindowState state;

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

// ---- Clock ----------------------------------------------------------------------------------

std::int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_until_ns(std::int64_t deadline) {
    timespec t;
    t.tv_sec = time_t(deadline / 1'000'000'000);
    t.tv_nsec = long(deadline % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

std::int64_t emulated_ns() { return now_ns() - state.origin_ns; }

// ---- Scanning and recording -----------------------------------------------------------------

void copy_live_frame(Frame& frame) {
    std::memcpy(frame.canvas, video_memory, sizeof frame.canvas);
    std::memcpy(frame.registers, dac_registers, sizeof frame.registers);
}

void record_wait(std::int64_t frame, std::int64_t lateness_ns) {
    if (!state.recording.load(std::memory_order_relaxed)) return;
    int n = state.wait_records.load(std::memory_order_relaxed);
    if (n >= pacing::record_capacity) return;
    state.waits[n] = pacing::WaitRecord{frame, lateness_ns};
    state.wait_records.store(n + 1, std::memory_order_release);
}

void record_frame(std::int64_t frame, std::int64_t tick_ns, pacing::Outcome outcome,
                  const Frame* content) {
    if (!state.recording.load(std::memory_order_relaxed)) return;
    int n = state.frame_records.load(std::memory_order_relaxed);
    if (n >= pacing::record_capacity) return;
    std::uint32_t packed = 0;
    if (content) {
        const DacEntry& last = content->registers[255];
        packed = std::uint32_t(last.red) << 16 | std::uint32_t(last.green) << 8 | last.blue;
    }
    state.frame_log[n] = pacing::FrameRecord{frame, tick_ns, emulated_ns(), packed, outcome};
    state.frame_records.store(n + 1, std::memory_order_release);
}

// ---- Drawing --------------------------------------------------------------------------------

bool window_visible() {
    return state.shown && !state.minimised &&
           (SDL_GetWindowFlags(state.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void lay_out(SDL_Surface* surface) {
    state.surface = surface;
    state.surface_width = surface->w;
    state.surface_height = surface->h;
    state.picture = fit_picture(surface->w, surface->h);
    build_scale_axis(frame_width, state.picture.width, state.columns);
    build_scale_axis(frame_height, state.picture.height, state.rows);
    if (state.shadow) {
        SDL_FreeSurface(state.shadow);
        state.shadow = nullptr;
    }
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        state.shadow = SDL_CreateRGBSurfaceWithFormat(0, state.picture.width, state.picture.height,
                                                      32, SDL_PIXELFORMAT_RGB888);
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    state.layout_stale = false;
}

// Puts frame on screen; false if the window has no surface to draw on.
bool draw_frame(const Frame& frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(state.window);
    if (!surface) return false;
    const bool relayout = state.layout_stale || surface != state.surface ||
                          surface->w != state.surface_width || surface->h != state.surface_height;
    if (relayout) lay_out(surface);

    pc::convert_frame_xrgb8888(frame.canvas, frame.registers, state.frame_pixels);
    const PictureRect& picture = state.picture;
    SDL_Surface* target = state.shadow ? state.shadow : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    if (!state.shadow) pixels += std::int64_t(picture.y) * pitch + picture.x;
    scale_picture(state.frame_pixels, frame_width, state.columns, state.rows, pixels, pitch,
                  state.scale_scratch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
    if (state.shadow) SDL_BlitSurface(state.shadow, nullptr, surface, &rect);
    if (relayout || state.screen_stale)  // the letterbox too, after a change or an exposure
        SDL_UpdateWindowSurface(state.window);
    else
        SDL_UpdateWindowSurfaceRects(state.window, &rect, 1);
    return true;
}

// Whether frame shows what canvas and registers hold. The registers first: when a palette
// pass changed them, that is found in a few bytes.
bool same_content(const Frame& frame, const std::uint8_t* canvas, const DacEntry* registers) {
    return std::memcmp(frame.registers, registers, sizeof frame.registers) == 0 &&
           std::memcmp(frame.canvas, canvas, sizeof frame.canvas) == 0;
}

// Shows frame number `frame` (due at tick_ns). When the program slept through the frame's
// scan, its thread copies the frame at the retrace's end, before it runs on; that copy is
// shown. Otherwise the memory is scanned as it stands, as the CRT would.
void present_frame(std::int64_t frame, std::int64_t tick_ns) {
    if (!pc::in_graphics_mode() || !window_visible()) {
        record_frame(frame, tick_ns, pacing::Outcome::hidden, nullptr);
        return;
    }
    if (state.idle_through.load() == frame) {
        // Its copy is due now; give it up to 2 ms rather than race the program.
        const std::int64_t give_up = now_ns() + 2'000'000;
        while (state.cpu_scan_frame.load(std::memory_order_acquire) < frame && now_ns() < give_up)
            sleep_until_ns(now_ns() + 50'000);
    }
    const int next = state.on_screen == 0 ? 1 : 0;
    Frame& prepared = state.frames[next];
    const Frame* shown = state.on_screen >= 0 && !state.layout_stale && !state.screen_stale
                             ? &state.frames[state.on_screen]
                             : nullptr;
    bool same = false;
    {
        std::lock_guard guard(state.scan_lock);
        if (state.cpu_scan_frame.load() >= frame) {
            same = shown && same_content(*shown, state.scanned.canvas, state.scanned.registers);
            if (!same) std::memcpy(&prepared, &state.scanned, sizeof prepared);
        } else if (frame > state.last_presented || !shown) {
            same = shown && same_content(*shown, video_memory, dac_registers);
            if (!same) copy_live_frame(prepared);
        } else {
            same = true;  // shown already, at an earlier refresh tick
        }
    }
    state.last_presented = frame;
    if (same) {
        record_frame(frame, tick_ns, pacing::Outcome::unchanged, shown);
        return;
    }
    if (!draw_frame(prepared)) return;
    state.on_screen = next;
    state.screen_stale = false;
    record_frame(frame, tick_ns, pacing::Outcome::drawn, &prepared);
}

// ---- Window ---------------------------------------------------------------------------------

void set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(state.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    state.fullscreen = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    state.layout_stale = true;
}

void apply_wanted_mode() {
    const bool graphics = state.wanted_mode.load() == 0x13;
    if (graphics == state.shown) return;
    if (graphics) {
        SDL_ShowWindow(state.window);
        SDL_RaiseWindow(state.window);
    } else {
        SDL_HideWindow(state.window);
    }
    state.shown = graphics;
    state.minimised = false;
    state.layout_stale = true;
}

void notify_input() {
    { std::lock_guard guard(state.input_lock); }
    state.input_ready.notify_all();
}

void end_by(Ending reason, int code) {
    Ending expected = Ending::none;
    if (state.ending.compare_exchange_strong(expected, reason)) state.exit_code = code;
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
    const bool pause = sym == SDLK_PAUSE || key.keysym.scancode == SDL_SCANCODE_PAUSE;
    const bool scroll_lock = key.keysym.scancode == SDL_SCANCODE_SCROLLLOCK;
    if (ctrl && (pause || scroll_lock)) {
        if (!key.repeat) {
            pc::push_ctrl_break();
            notify_input();
        }
        return;
    }
    // SDL's scancodes are the keys' USB usages; letters take their character from the layout.
    const pc::KeyModifiers modifiers{(mod & KMOD_SHIFT) != 0, ctrl, alt, (mod & KMOD_CAPS) != 0,
                                     (mod & KMOD_NUM) != 0};
    const char letter = (sym >= 'a' && sym <= 'z') ? char(sym) : 0;
    if (std::uint16_t word = pc::bios_word_of_key(std::uint16_t(key.keysym.scancode), modifiers, letter)) {
        pc::push_key(word);
        notify_input();
    }
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        end_by(Ending::window_closed, 255);
        break;
    case SDL_KEYDOWN:
        handle_key(event.key);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            end_by(Ending::window_closed, 255);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            state.minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            state.minimised = false;
            state.layout_stale = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            state.layout_stale = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            state.minimised = false;
            state.screen_stale = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void act_on_signals() {
    if (state.termination.load() != 0) end_by(Ending::signal, 255);
    for (int n = state.interrupts.exchange(0); n > 0; --n) {
        pc::push_ctrl_break();
        notify_input();
    }
}

// Handles the events that came in since the last tick (at most a frame ago), the signals,
// and the program's mode switches.
void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    act_on_signals();
    apply_wanted_mode();
}

// Ends the process with code once the terminal is restored. The display server takes the
// window away with the connection. SDL's own teardown is left out on purpose: it sends the
// window a last event while destroying it, and where a window manager has just closed the
// window the server rejects that event and Xlib ends the process with code 1 instead.
[[noreturn]] void end_process(int code) {
    pc::console::stop();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// The display thread: at each retrace's end (just after, once the program's thread has had
// time to copy the frame it slept through) or at each tick of the refresh clock, events and
// then a frame.
constexpr std::int64_t scan_after_retrace_ns = 200'000;

[[noreturn]] void run_display() {
    using pacing::Presentation;
    std::int64_t refresh_ticks = 0;
    const double refresh_ns = 1e9 / state.refresh_hz;
    std::int64_t frame = next_retrace_end_after(emulated_ns());
    for (;;) {
        std::int64_t tick;
        if (state.presentation == Presentation::at_retrace) {
            tick = retrace_end_ns(frame) + scan_after_retrace_ns;
        } else {
            tick = std::int64_t(double(refresh_ticks) * refresh_ns);
        }
        sleep_until_ns(state.origin_ns + tick);
        pump_events();
        if (state.ending.load() != Ending::none) break;
        if (state.presentation == Presentation::at_retrace) {
            present_frame(frame, retrace_start_ns(frame));
            // Frames whose time passed while this one was drawn are skipped, not queued.
            const std::int64_t next = next_retrace_end_after(emulated_ns() - scan_after_retrace_ns);
            for (std::int64_t missed = frame + 1; missed < next; ++missed)
                record_frame(missed, retrace_start_ns(missed), pacing::Outcome::missed, nullptr);
            frame = next;
        } else {
            // The newest frame whose retrace has ended.
            const std::int64_t newest = next_retrace_end_after(emulated_ns()) - 1;
            present_frame(newest, tick);
            refresh_ticks = std::int64_t(double(emulated_ns()) / refresh_ns) + 1;
        }
    }
    // The program's thread may still be running its own code: end without unwinding.
    end_process(state.exit_code.load());
}

// ---- Start-up -------------------------------------------------------------------------------

void on_interrupt(int) { state.interrupts.fetch_add(1); }
void on_termination(int signal_number) { state.termination.store(signal_number); }

void install_signal_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_interrupt;
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = on_termination;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool open_window() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only a desktop's display will do: never SDL's off-screen fallback, and no other driver
    // is tried (and heard complaining) than the ones the environment names, unless the user
    // chose a driver.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = display && *display;
    const bool has_wayland = wayland && *wayland;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        if (!has_x11 && !has_wayland) {
            std::fprintf(stderr, "%s: cannot open a window: no display (is DISPLAY set?)\n",
                         state.program_name);
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x11 && has_wayland ? "x11,wayland"
                                          : has_x11             ? "x11"
                                                                : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (chosen && *chosen)
            std::fprintf(stderr, "%s: cannot open a window: %s\n", state.program_name, SDL_GetError());
        else
            std::fprintf(stderr, "%s: cannot open a window: cannot connect to display %s\n",
                         state.program_name, has_x11 ? display : wayland);
        return false;
    }
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = default_window_scale(usable.w, usable.h);
    state.window = SDL_CreateWindow(state.program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    320 * scale, 240 * scale,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!state.window) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", state.program_name, SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(state.window, 320, 240);
    SDL_StopTextInput();
    return true;
}

[[noreturn]] void park_forever() {
    for (;;) pause();
}

void run_cpu(ProgramEntry entry) {
    // The retrace waits sleep to an exact time; the kernel's default 50 us of slack would
    // make every one of them that much late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    entry();
    exit_process(0);
}

}  // namespace

// ---- Pacing record --------------------------------------------------------------------------

namespace pacing {
void set_presentation(Presentation presentation, double refresh_hz) {
    state.presentation = presentation;
    if (refresh_hz > 1.0) state.refresh_hz = refresh_hz;
}
void start_recording() {
    state.recording = false;
    state.wait_records = 0;
    state.frame_records = 0;
    state.recording = true;
}
void stop_recording() { state.recording = false; }
int wait_count() { return state.wait_records.load(std::memory_order_acquire); }
const WaitRecord* waits() { return state.waits; }
int frame_count() { return state.frame_records.load(std::memory_order_acquire); }
const FrameRecord* frames() { return state.frame_log; }
std::int64_t monotonic_ns() { return now_ns(); }
std::int64_t clock_origin_ns() { return state.origin_ns; }
}  // namespace pacing

}  // namespace window

// ---- The seam, as the window provides it ------------------------------------------------------

using window::state;

void set_video_mode(std::uint8_t mode) {
    if (mode != 0x13 && mode != 3) return;
    pc::note_video_mode(mode);
    state.wanted_mode = mode;  // the display thread shows or hides the window at its next tick
}

void wait_retrace_end() {
    const std::int64_t called = window::emulated_ns();
    const std::int64_t frame = window::next_retrace_end_after(called);
    const std::int64_t end = window::retrace_end_ns(frame);
    // Idle since before this retrace began: memory stays exactly this frame until the wait
    // ends, so the frame is copied for the display then, before the program touches it.
    const bool idle_through = called < window::retrace_start_ns(frame) && pc::in_graphics_mode();
    if (idle_through) state.idle_through.store(frame);
    window::sleep_until_ns(state.origin_ns + end);
    if (idle_through) {
        std::lock_guard guard(state.scan_lock);
        window::copy_live_frame(state.scanned);
        state.cpu_scan_frame.store(frame, std::memory_order_release);
    }
    window::record_wait(frame, window::emulated_ns() - end);
}

void delay(std::uint32_t delay_ms) {
    window::sleep_until_ns(window::now_ns() + std::int64_t(delay_ms) * 1'000'000);
}

TimeOfDay time_of_day() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{std::uint8_t(local.tm_hour), std::uint8_t(local.tm_min),
                     std::uint8_t(local.tm_sec > 59 ? 59 : local.tm_sec),
                     std::uint8_t(now.tv_nsec / 10'000'000)};
}

void exit_process(std::uint8_t exit_code) {
    if (std::this_thread::get_id() == state.main_thread) window::end_process(exit_code);
    window::end_by(window::Ending::program, exit_code);  // acted on within a frame
    window::park_forever();
}

int run_program(ProgramEntry entry) {
    state.program_name = program_invocation_short_name;
    state.main_thread = std::this_thread::get_id();
    window::install_signal_handlers();
    if (!window::open_window()) return 1;
    pc::console::start();
    // Xlib ends the process through exit() when the X server goes away; the terminal is
    // put back then too.
    std::atexit([] { pc::console::stop(); });
    state.origin_ns = window::now_ns();

    // The program's thread leaves the three signals to this one, so they interrupt its waits.
    sigset_t signals, previous;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    std::thread cpu(window::run_cpu, entry);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    cpu.detach();
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // frames shown on time too
    window::run_display();
}

namespace pc {

void wait_for_input() {
    std::unique_lock lock(state.input_lock);
    state.input_ready.wait_for(lock, std::chrono::milliseconds(100),
                               [] { return pc::key_waiting() || pc::break_recorded(); });
}

}  // namespace pc
}  // namespace platform
