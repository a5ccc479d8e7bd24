// The emulated PC of the host backends: keyboard buffer, Ctrl-Break, teletype in mode 0x13.
#include "platform/pc/pc.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/frame_format.h"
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
    bool scan_pending = false;
    std::uint8_t pending_scan = 0;
};

KeyboardState keyboard;
std::atomic<bool> break_flag{false};
std::atomic<std::uint8_t> current_mode{3};

// BIOS teletype in mode 0x13: 8 x 8 character cells, 40 x 25 of them, drawn in colour 15.
struct Teletype {
    int column = 0;
    int row = 0;
};
Teletype teletype;
constexpr std::uint8_t teletype_colour = 15;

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

void teletype_line_break() {
    teletype.column = 0;
    if (teletype.row < 24) ++teletype.row;
}

void teletype_put(char ch) {
    for (const Glyph8x8& glyph : rom_glyphs) {
        if (glyph.character != ch) continue;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                unsigned offset = unsigned((teletype.row * 8 + y) * frame_width + teletype.column * 8 + x);
                video_memory[offset] = (glyph.rows[y] & (0x80 >> x)) ? teletype_colour : 0;
            }
    }
    if (++teletype.column == 40) teletype_line_break();
}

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
    return keyboard.scan_pending || keyboard.head != keyboard.tail;
}

void clear_keyboard() {
    std::lock_guard guard(keyboard.lock);
    keyboard.head = keyboard.tail = 0;
    keyboard.scan_pending = false;
}

void note_video_mode(std::uint8_t mode) {
    current_mode = mode;
    if (mode == 0x13) {
        std::memset(video_memory, 0, sizeof video_memory);
        std::memset(dac_registers, 0, sizeof dac_registers);
        teletype = Teletype{};
    } else {
        console::mode_set_text();
    }
}

bool in_graphics_mode() { return current_mode == 0x13; }

bool break_recorded() { return break_flag; }

void act_on_break() {
    if (!break_flag) return;
    break_flag = false;
    clear_keyboard();
    if (in_graphics_mode()) {
        teletype_put('^');
        teletype_put('C');
        teletype_line_break();
    } else {
        console::put_text("^C");
        console::line_break();
    }
    exit_process(255);
}

void reset() {
    clear_keyboard();
    break_flag = false;
    current_mode = 3;
    teletype = Teletype{};
    std::memset(video_memory, 0, sizeof video_memory);
    std::memset(dac_registers, 0, sizeof dac_registers);
}

}  // namespace pc

// ---- The seam's keyboard and console operations, the same on every host backend -----------

bool key_available() { return pc::key_waiting(); }

std::uint8_t read_key() {
    for (;;) {
        pc::act_on_break();
        {
            std::lock_guard guard(pc::keyboard.lock);
            if (pc::keyboard.scan_pending) {
                pc::keyboard.scan_pending = false;
                return pc::keyboard.pending_scan;
            }
            if (pc::keyboard.head != pc::keyboard.tail) {
                std::uint16_t word = pc::keyboard.ring[pc::keyboard.head];
                pc::keyboard.head = (pc::keyboard.head + 1) % (pc::keyboard_buffer_keys + 1);
                std::uint8_t character = std::uint8_t(word & 0xFF);
                if (character == 0) {
                    pc::keyboard.scan_pending = true;
                    pc::keyboard.pending_scan = std::uint8_t(word >> 8);
                }
                return character;
            }
        }
        pc::wait_for_input();
    }
}

void write_text(const char* text) {
    if (pc::in_graphics_mode()) {
        for (const char* p = text; *p; ++p) pc::teletype_put(*p);
    } else {
        pc::console::put_text(text);
    }
    pc::act_on_break();
}

void end_line() {
    if (pc::in_graphics_mode())
        pc::teletype_line_break();
    else
        pc::console::line_break();
    pc::act_on_break();
}

void clear_screen() { pc::console::clear(); }

void set_text_colour(std::uint8_t colour) { pc::console::set_foreground(colour & 0x0F); }

}  // namespace platform
