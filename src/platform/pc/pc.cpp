// The emulated PC of the host backends: keyboard buffer, Ctrl-Break, teletype in mode 0x13.
#include "platform/pc/pc.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/frame_format.h"
#include "platform/pc/machine_rules.h"
#include "platform/platform.h"

namespace platform {

std::uint8_t video_memory[65536];
DacEntry dac_registers[256];

namespace pc {
namespace {

struct KeyboardState {
    std::mutex lock;
    std::uint16_t ring[keyboard_buffer_keys + 1] = {};
    int head = 0;  // next word to read
    int tail = 0;  // next free slot
    KeyBytes bytes;
};

KeyboardState keyboard;
std::atomic<bool> break_flag{false};
std::atomic<std::uint8_t> current_mode{text_mode};

// BIOS teletype in mode 0x13: 8 x 8 character cells, 40 x 25 of them, drawn in colour 15.
namespace teletype {

struct Cursor {
    int column = 0;
    int row = 0;
};
Cursor cursor;
constexpr std::uint8_t colour = 15;

// The two glyphs of the VGA's 8 x 8 ROM font that the system can ever print in graphics
// mode ("^C"); other characters advance the cursor and draw nothing.
struct Glyph8x8 {
    char character;
    std::uint8_t rows[8];
};
constexpr Glyph8x8 rom_glyphs[] = {
    {'^', {0x10, 0x38, 0x6C, 0xC6, 0x00, 0x00, 0x00, 0x00}},
    {'C', {0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00}},
};

void put_line_break() {
    cursor.column = 0;
    if (cursor.row < 24) ++cursor.row;
}

void put_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        for (const Glyph8x8& glyph : rom_glyphs) {
            if (glyph.character != *p) continue;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    unsigned offset = unsigned((cursor.row * 8 + y) * frame_width + cursor.column * 8 + x);
                    video_memory[offset] = (glyph.rows[y] & (0x80 >> x)) ? colour : 0;
                }
        }
        if (++cursor.column == 40) put_line_break();
    }
}

}  // namespace teletype

void clear_keyboard() {
    std::lock_guard guard(keyboard.lock);
    keyboard.head = keyboard.tail = 0;
    keyboard.bytes.scan_pending = false;
}

// The emulated PC as machine_rules.h's rules take it.
struct EmulatedPc {
    static bool take_break() { return break_flag.exchange(false); }
    static void empty_keyboard() { clear_keyboard(); }
    static void put_text(const char* text) {
        if (in_graphics_mode())
            teletype::put_text(text);
        else
            console::put_text(text);
    }
    static void put_line_break() {
        if (in_graphics_mode())
            teletype::put_line_break();
        else
            console::put_line_break();
    }
    static bool take_byte(std::uint8_t& byte) {
        std::lock_guard guard(keyboard.lock);
        return keyboard.bytes.next(
            [](std::uint16_t& word) {
                if (keyboard.head == keyboard.tail) return false;
                word = keyboard.ring[keyboard.head];
                keyboard.head = (keyboard.head + 1) % (keyboard_buffer_keys + 1);
                return true;
            },
            byte);
    }
    static void wait_for_key() { wait_for_input(); }
};

}  // namespace

void push_key(std::uint16_t bios_word) {
    std::lock_guard guard(keyboard.lock);
    int next = (keyboard.tail + 1) % (keyboard_buffer_keys + 1);
    if (next == keyboard.head) return;  // full: the BIOS beeps and drops the key
    keyboard.ring[keyboard.tail] = bios_word;
    keyboard.tail = next;
}

void push_ctrl_break() {
    break_flag = true;
    push_key(0x0000);
}

bool key_waiting() {
    std::lock_guard guard(keyboard.lock);
    return keyboard.bytes.owed() || keyboard.head != keyboard.tail;
}

void note_video_mode(std::uint8_t mode) {
    current_mode = mode;
    if (mode == graphics_mode) {
        std::memset(video_memory, 0, sizeof video_memory);
        std::memset(dac_registers, 0, sizeof dac_registers);
        teletype::cursor = teletype::Cursor{};
    } else {
        console::mode_set_text();
    }
}

std::uint8_t video_mode() { return current_mode; }

bool in_graphics_mode() { return current_mode == graphics_mode; }

bool break_recorded() { return break_flag; }

void reset() {
    clear_keyboard();
    break_flag = false;
    current_mode = text_mode;
    teletype::cursor = teletype::Cursor{};
    std::memset(video_memory, 0, sizeof video_memory);
    std::memset(dac_registers, 0, sizeof dac_registers);
}

}  // namespace pc

// ---- The seam's keyboard and console operations, the same on every host backend -----------

bool key_available() { return pc::key_waiting(); }

std::uint8_t read_key() { return pc::read_key<pc::EmulatedPc>(); }

void write_text(const char* text) { pc::write_text<pc::EmulatedPc>(text); }

void end_line() { pc::end_line<pc::EmulatedPc>(); }

void clear_screen() { console::clear(); }

void set_text_colour(std::uint8_t colour) { console::set_foreground(colour & 0x0F); }

}  // namespace platform
