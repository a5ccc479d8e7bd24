// The DOS backend: the whole platform seam on the PC's own BIOS, DOS and VGA ports.
//
// Video modes through int 10h; the canvas and the DAC through video_access.h; the retrace on
// bit 3 of port 0x3DA, held to the VGA's frame rate on the timer chip (retrace.h); keys
// through int 16h, the CPU halted while it waits; the text console through int 10h, in the
// colours of the cell under the cursor at start-up; the time of day through int 21h AH=2Ch;
// the delay on the timer chip; the exit code through int 21h AH=4Ch.
// Ctrl-Break is recorded by the int 1Bh hook (and the int 09h pre-handler) in start.S; int
// 23h is made harmless; every vector taken is given back before the program exits.
//
// What it does: the BIOS's keys, typed ahead into its buffer too; the VGA's own mode 13h at the
// monitor's size (nothing to resize, no other depth); each register written to the DAC's
// ports at once, so a palette pass is on screen at the next scan. start.S refuses, in one line
// and with exit code 1, a CPU below the 386, less than 64 KB, and a display that is no VGA
// (MDA, Hercules, CGA, EGA). What it lacks: a mouse and sound.
#include <cstdint>

#include "platform/dos/access/video_access.h"
#include "platform/dos/delay.h"
#include "platform/dos/retrace.h"
#include "platform/dos/ticks.h"
#include "platform/pc/machine_rules.h"
#include "platform/platform.h"

extern "C" {
// start.S
void dos_break_handler();
void dos_control_c_handler();
void dos_keyboard_handler();
extern volatile std::uint8_t dos_break_flag;
extern std::uint32_t dos_old_keyboard_handler;  // segment << 16 | offset
}

namespace platform {
namespace {

using dos::bios_tick_count;
using dos::read_port;
using dos::write_port;

// ---- BIOS and DOS calls -------------------------------------------------------------------

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

constexpr std::uint8_t high(std::uint16_t value) { return std::uint8_t(value >> 8); }
constexpr std::uint8_t low(std::uint16_t value) { return std::uint8_t(value); }
constexpr std::uint16_t word(std::uint8_t high_byte, std::uint8_t low_byte) {
    return std::uint16_t(high_byte << 8 | low_byte);
}

// One software interrupt. Some BIOSes lose BP in their video services, so it is kept; FS is
// loaded with the canvas segment again afterwards. Returns the zero flag as the call left it.
template <std::uint8_t vector>
bool call(Registers& r) {
    bool zero;
    asm volatile(
        "pushl %%ebp\n\t"
        "int %[vector]\n\t"
        "popl %%ebp\n\t"
        "setz %[zero]\n\t"
        "pushw %[canvas]\n\t"
        "popw %%fs"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), [zero] "=m"(zero)
        : [vector] "i"(vector), [canvas] "i"(dos::canvas_segment)
        : "cc", "memory", "esi", "edi");
    return zero;
}

// int 21h AH=35h gives a vector in ES:BX; ES is the compiler's and is given back, and FS is
// loaded again as after every call.
std::uint32_t get_vector(std::uint8_t vector) {
    std::uint16_t segment, offset, function = word(0x35, vector);
    asm volatile("pushw %%es; int $0x21; movw %%es, %0; popw %%es; pushw %[canvas]; popw %%fs"
                 : "=r"(segment), "=b"(offset), "+a"(function)
                 : [canvas] "i"(dos::canvas_segment)
                 : "cc", "memory");
    return std::uint32_t(segment) << 16 | offset;
}

// int 21h AH=25h sets a vector from DS:DX (DS given back, FS loaded again).
void set_vector(std::uint8_t vector, std::uint32_t address) {
    std::uint16_t function = word(0x25, vector);
    asm volatile("pushw %%ds; movw %w1, %%ds; int $0x21; popw %%ds; pushw %[canvas]; popw %%fs"
                 : "+a"(function)
                 : "r"(std::uint16_t(address >> 16)), "d"(std::uint16_t(address)),
                   [canvas] "i"(dos::canvas_segment)
                 : "cc", "memory");
}

std::uint16_t code_segment() {
    std::uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// A handler of start.S as an interrupt vector: this segment, its offset.
std::uint32_t here(void (*handler)()) {
    const auto offset = std::uint16_t(reinterpret_cast<std::uintptr_t>(handler));
    return std::uint32_t(code_segment()) << 16 | offset;
}

// ---- State --------------------------------------------------------------------------------

struct State {
    std::uint8_t mode = text_mode;       // the video mode this program last set
    std::uint8_t attribute = 0x07;       // console colours, background << 4 | foreground
    pc::KeyBytes key_bytes;              // the scan code read_key owes, of a key with none
    bool vectors_taken = false;
    std::uint32_t old_break_vector = 0;  // int 1Bh
    std::uint32_t old_control_c_vector = 0;  // int 23h
};
State state;

constexpr std::uint8_t keyboard_vector = 0x09;
constexpr std::uint8_t break_vector = 0x1B;
constexpr std::uint8_t control_c_vector = 0x23;

void take_vectors() {
    state.old_break_vector = get_vector(break_vector);
    state.old_control_c_vector = get_vector(control_c_vector);
    dos_old_keyboard_handler = get_vector(keyboard_vector);
    state.vectors_taken = true;
    set_vector(control_c_vector, here(dos_control_c_handler));
    set_vector(break_vector, here(dos_break_handler));
    set_vector(keyboard_vector, here(dos_keyboard_handler));
}

void restore_vectors() {
    if (!state.vectors_taken) return;
    set_vector(keyboard_vector, dos_old_keyboard_handler);
    set_vector(break_vector, state.old_break_vector);
    set_vector(control_c_vector, state.old_control_c_vector);
    state.vectors_taken = false;
}

// ---- Keyboard -----------------------------------------------------------------------------

bool bios_key_waiting() {
    Registers r;
    r.ax = 0x0100;
    return !call<0x16>(r);
}

std::uint16_t bios_read_key() {
    Registers r;
    r.ax = 0x0000;
    call<0x16>(r);
    return r.ax;
}

void empty_keyboard() {
    while (bios_key_waiting()) bios_read_key();
    state.key_bytes.scan_pending = false;
}

// Sleeps until the next interrupt: the timer's 18.2 Hz at the latest, or a key.
void halt() { asm volatile("sti; hlt" ::: "memory"); }

// ---- Text console -------------------------------------------------------------------------

constexpr std::uint8_t columns = 80;
constexpr std::uint8_t rows = 25;
constexpr std::uint8_t teletype_colour = 15;  // the "^C" drawn onto the graphics screen

bool in_graphics_mode() { return state.mode == graphics_mode; }

void get_cursor(std::uint8_t& row, std::uint8_t& column) {
    Registers r;
    r.ax = 0x0300;
    call<0x10>(r);
    row = high(r.dx);
    column = low(r.dx);
}

void set_cursor(std::uint8_t row, std::uint8_t column) {
    Registers r;
    r.ax = 0x0200;
    r.dx = word(row, column);
    call<0x10>(r);
}

// Scrolls the whole screen up by lines (0: blanks it), the new rows in the console's colours.
void scroll_up(std::uint8_t lines) {
    Registers r;
    r.ax = word(0x06, lines);
    r.bx = word(state.attribute, 0);
    r.dx = word(rows - 1, columns - 1);
    call<0x10>(r);
}

void next_row(std::uint8_t row) {
    if (row == rows - 1)
        scroll_up(1);
    else
        ++row;
    set_cursor(row, 0);
}

void console_put_text(const char* text) {
    std::uint8_t row, column;
    get_cursor(row, column);
    for (const char* p = text; *p; ++p) {
        Registers r;  // the character and its colours at the cursor, which stays
        r.ax = word(0x09, std::uint8_t(*p));
        r.bx = state.attribute;
        r.cx = 1;
        call<0x10>(r);
        if (++column == columns) {
            next_row(row);
            get_cursor(row, column);
        } else {
            set_cursor(row, column);
        }
    }
}

void console_put_line_break() {
    std::uint8_t row, column;
    get_cursor(row, column);
    next_row(row);
}

// The BIOS teletype, which in mode 0x13 draws in colour BL.
void teletype(char character) {
    Registers r;
    r.ax = word(0x0E, std::uint8_t(character));
    r.bx = teletype_colour;
    call<0x10>(r);
}

// Text onto the screen in the current mode: the teletype on the graphics screen, the console
// in text mode. No Ctrl-Break check. Kept out of line: one copy serves write_text and the
// Ctrl-Break echo, and the program is smaller for it.
[[gnu::noinline]] void put_text(const char* text) {
    if (in_graphics_mode()) {
        for (const char* p = text; *p; ++p) teletype(*p);
    } else {
        console_put_text(text);
    }
}

[[gnu::always_inline]] inline void put_line_break() {
    if (in_graphics_mode()) {
        teletype('\r');
        teletype('\n');
    } else {
        console_put_line_break();
    }
}

// The PC as machine_rules.h's rules take it.
struct Dos {
    static bool take_break() {
        if (!dos_break_flag) return false;
        dos_break_flag = 0;
        return true;
    }
    static void empty_keyboard() { platform::empty_keyboard(); }
    static void put_text(const char* text) { platform::put_text(text); }
    static void put_line_break() { platform::put_line_break(); }
    static bool take_byte(std::uint8_t& byte) {
        return state.key_bytes.next(
            [](std::uint16_t& key) {
                if (!bios_key_waiting()) return false;
                key = bios_read_key();
                return true;
            },
            byte);
    }
    static void wait_for_key() { halt(); }
};

// ---- Timer chip and retrace ---------------------------------------------------------------

// Channel 0's status and count, latched together by the read-back command, and the BIOS tick
// count, for wait_milliseconds; and the retrace bit, for wait_retrace_end.
struct PcTimer {
    static dos::TimerReading read_timer() {
        std::uint8_t status;
        std::uint16_t count;
        asm volatile(
            "pushfl; cli\n\t"
            "movb $0xC2, %%al; outb %%al, $0x43\n\t"  // read back channel 0: status and count
            "inb $0x40, %%al; movb %%al, %b1\n\t"
            "inb $0x40, %%al; movb %%al, %%ah\n\t"
            "inb $0x40, %%al; xchgb %%al, %%ah\n\t"
            "popfl"
            : "=a"(count), "=q"(status)
            :
            : "cc");
        return {status, count};
    }
    static std::uint32_t bios_tick_count() { return dos::bios_tick_count(); }
    static bool in_retrace() { return read_port(0x3DA) & 0x08; }
};

dos::RetraceWatch retrace_watch;

}  // namespace

// ---- The seam -----------------------------------------------------------------------------

void set_video_mode(std::uint8_t mode) {
    if (!pc::is_program_mode(mode)) return;
    Registers r;
    r.ax = mode;
    call<0x10>(r);
    state.mode = mode;
    // The whole 64 KB window reads 0, also past the picture, whatever the BIOS cleared.
    if (mode == graphics_mode) fill_video_bytes(frame_bytes, 0, 65536 - frame_bytes);
}

void wait_retrace_end() {
    PcTimer pc;
    dos::wait_retrace_end(pc, retrace_watch);
}

bool key_available() { return state.key_bytes.owed() || bios_key_waiting(); }

std::uint8_t read_key() { return pc::read_key<Dos>(); }

void clear_screen() {
    scroll_up(0);
    set_cursor(0, 0);
}

void set_text_colour(std::uint8_t colour) {
    state.attribute = std::uint8_t((state.attribute & 0xF0) | (colour & 0x0F));
}

void write_text(const char* text) { pc::write_text<Dos>(text); }

void end_line() { pc::end_line<Dos>(); }

void delay(std::uint32_t delay_ms) {
    PcTimer timer;
    dos::wait_milliseconds(delay_ms, timer);
}

TimeOfDay time_of_day() {
#ifdef DOS_TIME_OF_DAY
    return TimeOfDay{DOS_TIME_OF_DAY};  // pinned when the program was built
#else
    Registers r;
    r.ax = 0x2C00;
    call<0x21>(r);
    return TimeOfDay{high(r.cx), low(r.cx), high(r.dx), low(r.dx)};
#endif
}

void exit_process(std::uint8_t exit_code) {
    restore_vectors();
    Registers r;
    r.ax = word(0x4C, exit_code);
    call<0x21>(r);
    __builtin_unreachable();
}

int run_program(ProgramEntry entry) {
    // A display in a mode other than text modes 0..3 and 7 is switched to mode 3.
    Registers r;
    r.ax = 0x0F00;
    call<0x10>(r);
    const std::uint8_t found = low(r.ax) & 0x7F;
    if (found > 3 && found != 7) {
        set_video_mode(text_mode);
    } else {
        state.mode = found;
    }
    r = Registers{};
    r.ax = 0x0800;  // the character and colours at the cursor
    call<0x10>(r);
    state.attribute = high(r.ax) & 0x7F;
    take_vectors();
    entry();
    exit_process(0);
}

}  // namespace platform
