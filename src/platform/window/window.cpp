// The window backend: the emulated VGA shown in an SDL2 window, the keyboard read from it.
//
// Provides the seam's set_video_mode, wait_retrace_end, delay, time_of_day, exit_process and
// run_program, and the PC layer's wait_for_input. The keyboard buffer, Ctrl-Break and the
// key table come from the shared pc/ layer, the text console from terminal/.
//
// Three threads. The program runs on its own, the emulated CPU, and it alone touches video
// memory and the DAC. The main thread owns SDL: the window, its events and every frame shown.
// A third takes SIGINT, SIGTERM and SIGHUP, blocked everywhere else so that no call of the
// others is ever cut short, and acts on them whatever the others are blocked in.
//
// The VGA's frame clock runs free at 70.086 Hz from the monotonic clock (pc/retrace_clock.h);
// wait_retrace_end sleeps until a retrace ends. Nothing the window does can hold the clock
// back: a frame the presenter misses is skipped, never queued, and a program that stalls
// finds the next retrace when it wakes, as on the real machine, with no burst of short frames
// to catch up.
//
// At each wait_retrace_end (as its retrace ends), each key wait and each mode switch the
// program's thread hands the presenter a copy of the frame: the 64,000 canvas bytes and the
// 768 register bytes. Just after each retrace ends the main thread shows the newest copy
// handed over (presenter.h decides), so a frame is never torn by the next palette pass, and
// what the program builds between two hand-overs is never seen half done.
//
// A frame is drawn on the GPU through SDL's renderer where that is a hardware one, otherwise
// converted and scaled on the CPU into the window's surface (drawing_path.h).
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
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

#include "platform/local_time.h"
#include "platform/pc/frame.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"
#include "platform/pc/video_arrays.h"
#include "platform/platform.h"
#include "platform/window/drawing_path.h"
#include "platform/window/pacing.h"
#include "platform/window/picture_scale.h"
#include "platform/window/presenter.h"
#include "platform/pc/retrace_clock.h"
#include "platform/window/x11_connection.h"

namespace platform {
namespace window {
namespace {

constexpr int canvas_bytes = frame_width * frame_height;

struct Frame {
    std::uint8_t canvas[canvas_bytes];
    DacEntry registers[256];
};

// The newest frame the program's thread handed over, and what it is.
struct Handover {
    std::mutex lock;
    Frame frame;
    presenter::Offer offer;
};

struct WindowState {
    // Set before any other thread starts, read-only afterwards.
    const char* program_name = "program";
    std::int64_t origin_ns = 0;  // monotonic time of the end of retrace 0
    pacing::Presentation presentation = pacing::Presentation::at_retrace;
    double refresh_hz = 60.0;
    bool start_fullscreen = false;
    bool floor_only = false;  // pacing::draw_floor_only
    pacing::Log* log = nullptr;
    char drawing_path[160] = "CPU";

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
    SDL_Renderer* renderer = nullptr;     // the GPU path; none on the CPU path
    SDL_Texture* frame_texture = nullptr;  // the 320 x 200 frame, sampled nearest
    SDL_Texture* prescaled = nullptr;      // whole multiples of it, sampled linearly
    int prescaled_width = 0;
    int prescaled_height = 0;
    bool uploaded = false;                 // prescaled holds the offer of uploaded_content
    std::uint64_t uploaded_content = 0;
    pc::PictureRect picture{0, 0, 0, 0};
    ScaleAxis columns;
    ScaleAxis rows;
    std::uint32_t frame_pixels[canvas_bytes];
    std::uint32_t scale_scratch[scale_scratch_pixels];
    Frame on_screen;                   // the offer drawn last
    bool drawn = false;                // on_screen has been drawn since the window was shown
    std::uint64_t drawn_content = 0;   // its offer's content

    // From the program's thread to the main thread.
    Handover handover;
    std::atomic<std::int64_t> promised{-1};  // the retrace wait_retrace_end sleeps through
    std::mutex input_lock;
    std::condition_variable input_ready;

    // Held for good by the thread that ends the process.
    std::mutex ending;
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
WindowState& state = *new WindowState;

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

// ---- Ending ---------------------------------------------------------------------------------

// Ends the process with code once the terminal is restored; callable from any thread, and
// the first caller decides the code. The display server takes the window away with the
// connection. SDL's own teardown is left out on purpose: it sends the window a last event
// while destroying it, and where a window manager has just closed the window the server
// rejects that event. No static destructor runs (std::_Exit).
[[noreturn]] void end_process(int code) {
    state.ending.lock();  // never unlocked: a second caller waits here for the end
    pc::console::stop();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// ---- Hand-over and recording ----------------------------------------------------------------

// Whether frame shows what canvas and registers hold. The registers first: when a palette
// pass changed them, that is found in a few bytes.
bool same_content(const Frame& frame, const std::uint8_t* canvas, const DacEntry* registers) {
    return std::memcmp(frame.registers, registers, sizeof frame.registers) == 0 &&
           std::memcmp(frame.canvas, canvas, sizeof frame.canvas) == 0;
}

// Called on the program's thread: hands the presenter the frame as memory holds it now, as
// emulated frame `frame`.
void hand_over(std::int64_t frame) {
    const bool graphics = pc::in_graphics_mode();
    std::lock_guard guard(state.handover.lock);
    presenter::Offer& offer = state.handover.offer;
    const bool same = graphics == offer.graphics &&
                      (!graphics || same_content(state.handover.frame, video_memory, dac_registers));
    if (!same) {
        if (graphics) {
            std::memcpy(state.handover.frame.canvas, video_memory, sizeof state.handover.frame.canvas);
            std::memcpy(state.handover.frame.registers, dac_registers,
                        sizeof state.handover.frame.registers);
        }
        ++offer.content;
    }
    offer.frame = frame;
    offer.graphics = graphics;
}

presenter::Offer newest_offer() {
    std::lock_guard guard(state.handover.lock);
    return state.handover.offer;
}

void record_wait(std::int64_t frame, std::int64_t lateness_ns) {
    pacing::Log* log = state.log;
    if (!log || !log->recording.load(std::memory_order_relaxed)) return;
    int n = log->wait_count.load(std::memory_order_relaxed);
    if (n >= pacing::record_capacity) return;
    log->waits[n] = pacing::WaitRecord{frame, lateness_ns};
    log->wait_count.store(n + 1, std::memory_order_release);
}

void record_frame(std::int64_t frame, std::int64_t tick_ns, pacing::Outcome outcome,
                  const Frame* content) {
    pacing::Log* log = state.log;
    if (!log || !log->recording.load(std::memory_order_relaxed)) return;
    int n = log->frame_count.load(std::memory_order_relaxed);
    if (n >= pacing::record_capacity) return;
    std::uint32_t packed = 0;
    if (content) {
        const DacEntry& last = content->registers[255];
        packed = std::uint32_t(last.red) << 16 | std::uint32_t(last.green) << 8 | last.blue;
    }
    log->frames[n] = pacing::FrameRecord{frame, tick_ns, emulated_ns(), packed, outcome};
    log->frame_count.store(n + 1, std::memory_order_release);
}

// ---- Drawing --------------------------------------------------------------------------------

bool window_visible() {
    return state.shown && !state.minimised &&
           (SDL_GetWindowFlags(state.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

// Lays the picture out on the window's surface; false when the surface cannot be drawn on.
bool lay_out(SDL_Surface* surface) {
    state.surface = surface;
    state.surface_width = surface->w;
    state.surface_height = surface->h;
    state.picture = pc::fit_picture(surface->w, surface->h);
    build_scale_axis(frame_width, state.picture.width, state.columns);
    build_scale_axis(frame_height, state.picture.height, state.rows);
    if (state.shadow) {
        SDL_FreeSurface(state.shadow);
        state.shadow = nullptr;
    }
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        // Scaled into a 32-bit xRGB surface of its own, then converted by SDL's blit.
        state.shadow = SDL_CreateRGBSurfaceWithFormat(0, state.picture.width, state.picture.height,
                                                      32, SDL_PIXELFORMAT_RGB888);
        if (!state.shadow) return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    state.layout_stale = false;
    return true;
}

// The GPU path: the frame uploaded when it changed and pre-scaled by whole factors (nearest)
// into a texture, which is drawn to the picture's rectangle with linear filtering; black
// around it. False if the renderer fails.
bool draw_frame_gpu(const Frame& frame, std::uint64_t content) {
    SDL_Renderer* renderer = state.renderer;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
    if (state.layout_stale || width != state.surface_width || height != state.surface_height) {
        state.surface_width = width;
        state.surface_height = height;
        state.picture = pc::fit_picture(width, height);
        const int wide = frame_width * prescale_factor(frame_width, state.picture.width);
        const int high = frame_height * prescale_factor(frame_height, state.picture.height);
        if (!state.prescaled || wide != state.prescaled_width || high != state.prescaled_height) {
            if (state.prescaled) SDL_DestroyTexture(state.prescaled);
            state.prescaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_TARGET, wide, high);
            if (!state.prescaled) return false;
            SDL_SetTextureScaleMode(state.prescaled, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(state.prescaled, SDL_BLENDMODE_NONE);
            state.prescaled_width = wide;
            state.prescaled_height = high;
            state.uploaded = false;
        }
        state.layout_stale = false;
    }
    if (!state.frame_texture) {
        state.frame_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                SDL_TEXTUREACCESS_STREAMING, frame_width, frame_height);
        if (!state.frame_texture) return false;
        SDL_SetTextureScaleMode(state.frame_texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(state.frame_texture, SDL_BLENDMODE_NONE);
    }
    if (!state.uploaded || state.uploaded_content != content) {
        pc::convert_frame_xrgb8888(frame.canvas, frame.registers, state.frame_pixels);
        if (SDL_UpdateTexture(state.frame_texture, nullptr, state.frame_pixels, frame_width * 4) != 0 ||
            SDL_SetRenderTarget(renderer, state.prescaled) != 0 ||
            SDL_RenderCopy(renderer, state.frame_texture, nullptr, nullptr) != 0 ||
            SDL_SetRenderTarget(renderer, nullptr) != 0)
            return false;
        state.uploaded = true;
        state.uploaded_content = content;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect rect{state.picture.x, state.picture.y, state.picture.width, state.picture.height};
    if (SDL_RenderCopy(renderer, state.prescaled, nullptr, &rect) != 0) return false;
    SDL_RenderPresent(renderer);
    return true;
}

// Puts frame (of the offer's content number `content`) on screen; false if the window has
// nothing that can be drawn on.
bool draw_frame(const Frame& frame, std::uint64_t content) {
    if (state.renderer) return draw_frame_gpu(frame, content);
    SDL_Surface* surface = SDL_GetWindowSurface(state.window);
    if (!surface) return false;
    const bool relayout = state.layout_stale || surface != state.surface ||
                          surface->w != state.surface_width || surface->h != state.surface_height;
    if (relayout && !lay_out(surface)) {
        state.surface = nullptr;  // try again at the next frame
        return false;
    }

    const pc::PictureRect& picture = state.picture;
    SDL_Surface* target = state.shadow ? state.shadow : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    if (!state.shadow) pixels += std::int64_t(picture.y) * pitch + picture.x;
    if (state.floor_only) {
        const int level = frame.registers[255].green;  // follows the palette, as a frame would
        for (int y = 0; y < picture.height; ++y)
            std::memset(pixels + std::int64_t(y) * pitch, level, std::size_t(picture.width) * 4);
    } else {
        pc::convert_frame_xrgb8888(frame.canvas, frame.registers, state.frame_pixels);
        scale_picture(state.frame_pixels, frame_width, state.columns, state.rows, pixels, pitch,
                      state.scale_scratch);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
    if (state.shadow) SDL_BlitSurface(state.shadow, nullptr, surface, &rect);
    if (relayout || state.screen_stale)  // the letterbox too, after a change or an exposure
        SDL_UpdateWindowSurface(state.window);
    else
        SDL_UpdateWindowSurfaceRects(state.window, &rect, 1);
    return true;
}

// Shows emulated frame `frame` (due at tick_ns): the newest offer, once the one the program
// promised for this frame is in or the presenter's patience is out.
void present_frame(std::int64_t frame, std::int64_t tick_ns) {
    using presenter::Action;
    presenter::Offer newest = newest_offer();
    const presenter::Screen screen{window_visible(), state.drawn && !state.layout_stale && !state.screen_stale,
                                   state.drawn_content};
    const std::int64_t give_up = now_ns() + presenter::wait_patience_ns;
    Action action;
    while ((action = presenter::decide(frame, newest, state.promised.load(), now_ns() < give_up,
                                       screen)) == Action::wait) {
        sleep_until_ns(now_ns() + 50'000);
        newest = newest_offer();
    }
    if (action == Action::hide) {
        record_frame(frame, tick_ns, pacing::Outcome::hidden, nullptr);
        return;
    }
    if (action == Action::keep) {
        record_frame(frame, tick_ns, pacing::Outcome::unchanged, &state.on_screen);
        return;
    }
    {
        std::lock_guard guard(state.handover.lock);
        std::memcpy(&state.on_screen, &state.handover.frame, sizeof state.on_screen);
        state.drawn_content = state.handover.offer.content;
    }
    state.drawn = draw_frame(state.on_screen, state.drawn_content);
    if (!state.drawn) return;
    state.screen_stale = false;
    record_frame(frame, tick_ns, pacing::Outcome::drawn, &state.on_screen);
}

// ---- Window ---------------------------------------------------------------------------------

void set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(state.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    state.fullscreen = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    state.layout_stale = true;
}

// Shows the window in graphics mode and hides it in text mode, as the newest offer says.
void follow_mode() {
    const bool graphics = newest_offer().graphics;
    if (graphics == state.shown) return;
    if (graphics) {
        SDL_ShowWindow(state.window);
        SDL_RaiseWindow(state.window);
        if (state.start_fullscreen) {
            state.start_fullscreen = false;
            set_fullscreen(true);
        }
    } else {
        SDL_HideWindow(state.window);
    }
    state.shown = graphics;
    state.minimised = false;
    state.layout_stale = true;
    state.drawn = false;
}

void notify_input() {
    { std::lock_guard guard(state.input_lock); }
    state.input_ready.notify_all();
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
        end_process(255);
        break;
    case SDL_KEYDOWN:
        handle_key(event.key);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        state.uploaded = false;
        state.layout_stale = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            end_process(255);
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

// Handles the events that came in since the last tick (at most a frame ago) and the
// program's mode switches.
void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    follow_mode();
}

// The main thread: at each retrace's end (just after, once the program's thread has handed
// the frame over) or at each tick of the refresh clock, events and then a frame.
[[noreturn]] void run_display() {
    const double refresh_ns = 1e9 / state.refresh_hz;
    std::int64_t frame = pc::next_retrace_end_after(emulated_ns());
    std::int64_t refresh_tick = presenter::next_refresh_tick(emulated_ns(), refresh_ns);
    for (;;) {
        if (state.presentation == pacing::Presentation::at_retrace) {
            sleep_until_ns(state.origin_ns + presenter::present_at_ns(frame));
            pump_events();
            present_frame(frame, pc::retrace_start_ns(frame));
            const std::int64_t next = presenter::next_frame_to_present(frame, emulated_ns());
            for (std::int64_t missed = frame + 1; missed < next; ++missed)
                record_frame(missed, pc::retrace_start_ns(missed), pacing::Outcome::missed, nullptr);
            frame = next;
        } else {
            const std::int64_t tick = std::int64_t(double(refresh_tick) * refresh_ns);
            sleep_until_ns(state.origin_ns + tick);
            pump_events();
            present_frame(presenter::newest_ended_frame(emulated_ns()), tick);
            refresh_tick = presenter::next_refresh_tick(emulated_ns(), refresh_ns);
        }
    }
}

// ---- Start-up -------------------------------------------------------------------------------

// A program started with a standard descriptor closed (`advert >&-`) would otherwise give it
// to the display connection, and write its console into the X socket.
void ensure_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The signal thread. SIGINT (^C typed in the terminal) is Ctrl-Break; SIGTERM and SIGHUP end
// the program at once with 255, whatever the other threads are blocked in.
[[noreturn]] void run_signals(sigset_t signals) {
    for (;;) {
        int number = 0;
        if (sigwait(&signals, &number) != 0) continue;
        if (number == SIGINT) {
            pc::console::note_interrupt();
            pc::push_ctrl_break();
            notify_input();
        } else {
            end_process(255);
        }
    }
}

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

void on_window_gone() { end_process(255); }

void on_display_lost(const char* display_name) {
    std::fprintf(stderr, "%s: lost the connection to display %s\n", state.program_name, display_name);
    end_process(1);
}

constexpr const char* cpu_path = "CPU: converted and scaled into the window's surface";

// Tries SDL's hardware renderer unless the CPU path was asked for, and keeps it where it is
// a GPU's (or the GPU path was asked for); says which path runs in state.drawing_path.
void choose_drawing_path(DrawingRequest request) {
    if (request == DrawingRequest::cpu) {
        std::snprintf(state.drawing_path, sizeof state.drawing_path, "%s (CORVISHAM_DRAWING=cpu)", cpu_path);
        return;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    char name[96] = "none";
    bool software = true;
    if (renderer) {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        const char* gl_renderer = nullptr;
        if (std::strncmp(info.name, "opengl", 6) == 0) {
            using GetString = const unsigned char* (*)(unsigned);
            constexpr unsigned gl_renderer_name = 0x1F01;  // GL_RENDERER
            if (auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                gl_renderer = reinterpret_cast<const char*>(get_string(gl_renderer_name));
        }
        std::snprintf(name, sizeof name, "%s%s%s", info.name, gl_renderer ? " on " : "",
                      gl_renderer ? gl_renderer : "");
        software = is_software_renderer(gl_renderer ? gl_renderer : info.name);
    }
    if (use_gpu(request, renderer != nullptr, software)) {
        state.renderer = renderer;
        std::snprintf(state.drawing_path, sizeof state.drawing_path,
                      "GPU: SDL renderer %s%s", name, request == DrawingRequest::gpu ? " (CORVISHAM_DRAWING=gpu)" : "");
        return;
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    std::snprintf(state.drawing_path, sizeof state.drawing_path, "%s (SDL's renderer: %s%s)", cpu_path, name,
                  renderer ? ", a software rasteriser" : "");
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
    const bool names_wayland = wayland && *wayland;
    const bool has_wayland = names_wayland && wayland_answers(wayland);
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        if (!has_x11 && !has_wayland) {
            if (names_wayland)
                std::fprintf(stderr, "%s: cannot open a window: cannot connect to display %s\n",
                             state.program_name, wayland);
            else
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
    // Before any window: an OpenGL driver that cannot make a context raises X errors.
    install_x11_error_handlers(on_window_gone, on_display_lost);
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = default_window_scale(usable.w, usable.h);
    const DrawingRequest request = drawing_request(std::getenv("CORVISHAM_DRAWING"));
    // An OpenGL window from the start where the GPU may be used: SDL would otherwise make the
    // window anew for its renderer.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const int width = pc::unit_picture_width * scale;
    const int height = pc::unit_picture_height * scale;
    if (request != DrawingRequest::cpu)
        state.window = SDL_CreateWindow(state.program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags | SDL_WINDOW_OPENGL);
    // No OpenGL here (no driver, no visual): the CPU path in a plain window.
    const bool without_opengl = request != DrawingRequest::cpu && !state.window;
    if (!state.window) {
        state.window = SDL_CreateWindow(state.program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags);
    }
    if (!state.window) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", state.program_name, SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(state.window, pc::unit_picture_width, pc::unit_picture_height);
    SDL_StopTextInput();
    if (without_opengl)
        std::snprintf(state.drawing_path, sizeof state.drawing_path, "%s (no OpenGL window)", cpu_path);
    else
        choose_drawing_path(request);
    watch_x11_window(state.window);  // after the renderer, which may have made the window anew
    return true;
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
void attach_log(Log* log) { state.log = log; }
void start_fullscreen() { state.start_fullscreen = true; }
void draw_floor_only() { state.floor_only = true; }
void start_recording() {
    if (!state.log) return;
    state.log->recording = false;
    state.log->wait_count = 0;
    state.log->frame_count = 0;
    state.log->recording = true;
}
void stop_recording() {
    if (state.log) state.log->recording = false;
}
std::int64_t monotonic_ns() { return now_ns(); }
std::int64_t clock_origin_ns() { return state.origin_ns; }
const char* drawing_path() { return state.drawing_path; }
}  // namespace pacing

}  // namespace window

// ---- The seam, as the window provides it ------------------------------------------------------

using window::state;

void set_video_mode(std::uint8_t mode) {
    if (mode != 0x13 && mode != 3) return;
    pc::note_video_mode(mode);
    // The presenter shows or hides the window at its next tick.
    window::hand_over(pc::next_retrace_end_after(window::emulated_ns()));
}

void wait_retrace_end() {
    const std::int64_t frame = pc::next_retrace_end_after(window::emulated_ns());
    const std::int64_t end = pc::retrace_end_ns(frame);
    // Memory stays as it is until the wait ends; the frame is handed over then, before the
    // program touches it, and the presenter expects it.
    state.promised.store(frame);
    window::sleep_until_ns(state.origin_ns + end);
    window::hand_over(frame);
    window::record_wait(frame, window::emulated_ns() - end);
}

void delay(std::uint32_t delay_ms) {
    window::sleep_until_ns(window::now_ns() + std::int64_t(delay_ms) * 1'000'000);
}

TimeOfDay time_of_day() { return local_time_of_day(); }

void exit_process(std::uint8_t exit_code) { window::end_process(exit_code); }

int run_program(ProgramEntry entry) {
    window::ensure_standard_descriptors();
    state.program_name = program_invocation_short_name;
    // The three signals go to the signal thread alone; every thread started from here on,
    // SDL's too, inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(window::run_signals, signals).detach();
    if (!window::open_window()) return 1;
    pc::console::start();
    state.origin_ns = window::now_ns();
    std::thread(window::run_cpu, entry).detach();
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // frames shown on time too
    window::run_display();
}

namespace pc {

void wait_for_input() {
    // What the program shows while it waits is handed over now, and again at each wake-up.
    window::hand_over(pc::next_retrace_end_after(window::emulated_ns()));
    std::unique_lock lock(state.input_lock);
    state.input_ready.wait_for(lock, std::chrono::milliseconds(100),
                               [] { return pc::key_waiting() || pc::break_recorded(); });
}

}  // namespace pc
}  // namespace platform
