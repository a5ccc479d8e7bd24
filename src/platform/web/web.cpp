// The web backend: the emulated VGA, keyboard and text console of a page, built by emscripten.
//
// Provides: set_video_mode, wait_retrace_end, delay, time_of_day, exit_process, run_program
// and pc::wait_for_input. Takes from the shared PC layer (pc/): the keyboard buffer,
// Ctrl-Break, the teletype and the text console as text-mode memory; and from the hosts'
// helpers (host/) the key mapping and the picture's place. Does
// not provide a terminal: the text screen is drawn by the page (page.js) from those cells.
//
// What the page does with it: keys by KeyboardEvent.code through the shared key map
// (page_keys.h, host/keymap.cpp); Ctrl+Pause or Ctrl+Scroll Lock is Ctrl-Break; F11, Alt+Enter,
// a double-click or the bar's button switches fullscreen; a tap stands for Esc in advert and
// for a key in tiletest. Any page size: the picture at 4:3, letterboxed (host/picture_fit.h).
// The registers become RGBA in the page at each display refresh, drawn by WebGL or on a 2D
// canvas. What it lacks: sound, a terminal, and Ctrl-Break on a keyboard with neither Pause
// nor Scroll Lock.
//
// One thread. The program runs on the page's main thread; where it waits (a retrace, the
// 200 ms pause, a key) it sleeps through ASYNCIFY, which unwinds it to the browser and winds
// it back when a timer or a key wakes it, so the page draws, takes keys and stays responsive
// meanwhile. At each display refresh the page shows video memory and the registers as they
// stand; the program only ever sleeps between its steps, so that is always a whole frame.
//
// The VGA's frame clock runs free at 70.086 Hz from the page's monotonic clock, counted from
// the program's start (absolute page times lose precision at retrace boundaries). A wait
// ends only once the clock has passed the retrace's end, however early a timer fires, and
// never on a retrace already waited for. A page that was in the background finds the next
// retrace when it wakes, with no burst of frames to catch up.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/host/keymap.h"
#include "platform/look/look.h"
#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video_arrays.h"
#include "platform/platform.h"
#include "platform/host/picture_fit.h"
#include "platform/pc/retrace_clock.h"

// What the page provides (library.js); the first two sleep through ASYNCIFY.
extern "C" {
void web_sleep_until(double page_ms);  // returns at about page_ms on the page's clock
void web_wait_for_input();             // returns after a key, a Ctrl-Break or a while
void web_video_mode_changed(int mode);
void web_program_ended(int exit_code);
std::uint32_t web_time_of_day();       // hours << 24 | minutes << 16 | seconds << 8 | hundredths
}

namespace platform {
namespace web {
namespace {

namespace clock = pc;  // the VGA's frame timing, shared with the window

struct WebState {
    double origin_ms = 0;          // page clock at the end of retrace 0
    std::int64_t last_retrace = 0;  // the retrace the latest wait ended on
    std::uint32_t waits = 0;        // waits that ended, for the page's pacing figures
    std::uint32_t late_waits = 0;   // waits that found their retrace already over by a frame
    double wake_ms = 0;             // page clock when the latest wait ended
    int picture[4] = {0, 0, 0, 0};
};

WebState state;

std::int64_t emulated_ns() {
    return std::int64_t((emscripten_get_now() - state.origin_ms) * 1e6);
}

// Sleeps until the emulated clock reaches ns. Browser timers may fire early: look again.
void sleep_until_ns(std::int64_t ns) {
    while (emulated_ns() < ns) web_sleep_until(state.origin_ms + double(ns) / 1e6);
}

}  // namespace
}  // namespace web

// ---- The seam, as the page provides it ----------------------------------------------------

void set_video_mode(std::uint8_t mode) {
    if (!pc::is_program_mode(mode)) return;
    pc::note_video_mode(mode);
    web_video_mode_changed(mode);
}

void wait_retrace_end() {
    using namespace web;
    std::int64_t frame = clock::next_retrace_end_after(emulated_ns());
    if (frame <= state.last_retrace) frame = state.last_retrace + 1;  // each retrace once
    const std::int64_t end = clock::retrace_end_ns(frame);
    sleep_until_ns(end);
    // Woken more than a frame late (the page was busy or in the background): the wait ends
    // on the retrace that ended last, so the program's next wait is for the one after it.
    const std::int64_t latest = clock::next_retrace_end_after(emulated_ns()) - 1;
    if (latest > frame) {
        frame = latest;
        ++state.late_waits;
    }
    state.last_retrace = frame;
    state.wake_ms = emscripten_get_now();
    ++state.waits;
}

void delay(std::uint32_t delay_ms) {
    web::sleep_until_ns(web::emulated_ns() + std::int64_t(delay_ms) * 1'000'000);
}

TimeOfDay time_of_day() {
    const std::uint32_t packed = web_time_of_day();
    return TimeOfDay{std::uint8_t(packed >> 24), std::uint8_t(packed >> 16), std::uint8_t(packed >> 8),
                     std::uint8_t(packed)};
}

void exit_process(std::uint8_t exit_code) {
    console::stop();
    web_program_ended(exit_code);
    emscripten_force_exit(exit_code);
}

int run_program(ProgramEntry entry) {
    pc::text_console::reset(0x07);  // a fresh PC's console: light gray on black
    console::start();
    web::state.origin_ms = emscripten_get_now();
    entry();
    exit_process(0);
}

namespace pc {

void wait_for_input() {
    if (!key_waiting() && !break_recorded()) web_wait_for_input();
}

}  // namespace pc
}  // namespace platform

// ---- What the page calls ------------------------------------------------------------------

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* web_video_memory() { return platform::video_memory; }
EMSCRIPTEN_KEEPALIVE platform::DacEntry* web_dac_registers() { return platform::dac_registers; }
EMSCRIPTEN_KEEPALIVE const platform::pc::text_console::TextCell* web_text_cells() {
    return platform::pc::text_console::cells();
}
EMSCRIPTEN_KEEPALIVE double web_retrace() { return double(platform::web::state.last_retrace); }
EMSCRIPTEN_KEEPALIVE std::uint32_t web_waits() { return platform::web::state.waits; }
EMSCRIPTEN_KEEPALIVE std::uint32_t web_late_waits() { return platform::web::state.late_waits; }
EMSCRIPTEN_KEEPALIVE double web_wake_ms() { return platform::web::state.wake_ms; }

// A key press: its USB usage, the modifiers (bit 0 Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num
// Lock) and the layout's letter for a letter key. Returns the BIOS word it queued, or 0.
EMSCRIPTEN_KEEPALIVE int web_key(int usage, int modifiers, int letter) {
    const platform::host::KeyModifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                                          (modifiers & 8) != 0, (modifiers & 16) != 0};
    const std::uint16_t word =
        platform::host::bios_word_of_key(std::uint16_t(usage), held, char(letter));
    if (word == 0) return 0;
    platform::pc::push_key(word);
    return word;
}

EMSCRIPTEN_KEEPALIVE void web_ctrl_break() { platform::pc::push_ctrl_break(); }

EMSCRIPTEN_KEEPALIVE int web_key_waiting() { return platform::pc::key_waiting() ? 1 : 0; }

// The picture's place in a drawing buffer of width x height: x, y, width, height.
EMSCRIPTEN_KEEPALIVE const int* web_picture_rect(int width, int height) {
    const platform::host::PictureRect rect = platform::host::fit_picture(width, height);
    int* out = platform::web::state.picture;
    out[0] = rect.x;
    out[1] = rect.y;
    out[2] = rect.width;
    out[3] = rect.height;
    return out;
}

// The picture in the crt look for the 2D canvas: width x height RGBA pixels drawn by the CPU
// look from the canvas and the registers as they stand, or nullptr where that size has no
// room for the look's lines. The pixels stay until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_crt_picture(int width, int height) {
    static platform::look::CrtPicture look;
    static std::vector<std::uint32_t> pixels;
    if (width != look.width() || height != look.height() || look.lines() == 0) {
        if (!look.lay_out(width, height)) return nullptr;
        pixels.resize(std::size_t(width) * std::size_t(height));
    }
    look.draw(platform::video_memory, platform::dac_registers, pixels.data(), width);
    // 0x00RRGGBB to the bytes R, G, B, 255 that ImageData holds (WebAssembly is little-endian).
    for (std::uint32_t& pixel : pixels)
        pixel = 0xFF000000u | (pixel & 0x0000FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
    return reinterpret_cast<const std::uint8_t*>(pixels.data());
}

}  // extern "C"
