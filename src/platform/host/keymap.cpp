// Physical key presses turned into the words the PC BIOS keyboard handler would queue.
//
// A BIOS word is the key's scan code (set 1, the physical key) in the high byte and its
// character in the low byte; keys without a character (function, cursor, Alt combinations)
// have character 0. Scan codes follow the physical key, as on a PC; letters take their
// character from the desktop's layout, everything else from the US layout the BIOS knows.
#include "platform/host/keymap.h"

namespace platform::host {
namespace {

// The keypad's digit keys 1..9, then 0.
constexpr std::uint16_t kp(int digit) {
    return std::uint16_t(digit == 0 ? usage::keypad_0 : usage::keypad_1 + digit - 1);
}

// The words of one key: alone, with Shift, with Ctrl, with Alt (0: queues nothing). F11 and
// Alt+Enter are the backends' fullscreen keys and never reach this table.
struct KeyWords {
    std::uint16_t key;
    std::uint16_t normal, shifted, ctrl, alt;
};

constexpr KeyWords key_table[] = {
    {usage::escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {usage::minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {usage::equals, 0x0D3D, 0x0D2B, 0, 0x8300},
    {usage::backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {usage::tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {usage::left_bracket, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {usage::right_bracket, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {usage::enter, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {usage::semicolon, 0x273B, 0x273A, 0, 0x2700},
    {usage::apostrophe, 0x2827, 0x2822, 0, 0x2800},
    {usage::grave, 0x2960, 0x297E, 0, 0x2900},
    {usage::backslash, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {usage::comma, 0x332C, 0x333C, 0, 0x3300},
    {usage::period, 0x342E, 0x343E, 0, 0x3400},
    {usage::slash, 0x352F, 0x353F, 0, 0x3500},
    {usage::space, 0x3920, 0x3920, 0x3920, 0x3920},
    {usage::f11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {usage::f12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {usage::home, 0x4700, 0x4700, 0x7700, 0x9700},
    {usage::up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {usage::page_up, 0x4900, 0x4900, 0x8400, 0x9900},
    {usage::left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {usage::right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {usage::end, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {usage::down, 0x5000, 0x5000, 0x9100, 0xA000},
    {usage::page_down, 0x5100, 0x5100, 0x7600, 0xA100},
    {usage::insert, 0x5200, 0x5200, 0x9200, 0xA200},
    {usage::del, 0x5300, 0x5300, 0x9300, 0xA300},
    {usage::keypad_enter, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {usage::keypad_divide, 0x352F, 0x352F, 0x9500, 0xA400},
    {usage::keypad_multiply, 0x372A, 0x372A, 0x9600, 0x3700},
    {usage::keypad_minus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {usage::keypad_plus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
};

// Scan codes of the letters a..z.
constexpr std::uint8_t letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr char digit_shifted[10] = {'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};

// The keypad's keys 1..9, 0 and the point: scan code, and the word with Num Lock off.
struct KeypadKey {
    std::uint16_t key;
    char character;
    std::uint8_t scan;
    std::uint16_t cursor_word;
};
constexpr KeypadKey keypad[] = {
    {kp(1), '1', 0x4F, 0x4F00}, {kp(2), '2', 0x50, 0x5000},
    {kp(3), '3', 0x51, 0x5100}, {kp(4), '4', 0x4B, 0x4B00},
    {kp(5), '5', 0x4C, 0},      {kp(6), '6', 0x4D, 0x4D00},
    {kp(7), '7', 0x47, 0x4700}, {kp(8), '8', 0x48, 0x4800},
    {kp(9), '9', 0x49, 0x4900}, {kp(0), '0', 0x52, 0x5200},
    {usage::keypad_period, '.', 0x53, 0x5300},
};

std::uint16_t word(std::uint8_t scan, int character) {
    return std::uint16_t((scan << 8) | (character & 0xFF));
}

}  // namespace

std::uint16_t bios_word_of_key(std::uint16_t key_usage, KeyModifiers modifiers, char layout_letter) {
    const bool shift = modifiers.shift;
    const bool ctrl = modifiers.ctrl;
    const bool alt = modifiers.alt;
    const int code = key_usage;

    if (code >= usage::a && code <= usage::z) {
        const std::uint8_t scan = letter_scan[code - usage::a];
        const int letter = (layout_letter >= 'a' && layout_letter <= 'z') ? layout_letter : 'a' + (code - usage::a);
        if (alt) return word(scan, 0);
        if (ctrl) return word(scan, letter - 'a' + 1);
        const bool upper = shift != modifiers.caps_lock;
        return word(scan, upper ? letter - 'a' + 'A' : letter);
    }
    if (code >= usage::digit_1 && code <= usage::digit_0) {
        const int index = code - usage::digit_1;  // keys 1..9, then 0
        const std::uint8_t scan = std::uint8_t(0x02 + index);
        if (alt) return word(std::uint8_t(0x78 + index), 0);
        if (ctrl) return index == 1 ? 0x0300 : index == 5 ? 0x071E : 0;
        return word(scan, shift ? digit_shifted[index] : (index == 9 ? '0' : '1' + index));
    }
    if (code >= usage::f1 && code <= usage::f10) {
        const int index = code - usage::f1;
        const int scan = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return word(std::uint8_t(scan + index), 0);
    }
    for (const KeypadKey& pad : keypad) {
        if (pad.key != code) continue;
        const bool digits = modifiers.num_lock != shift;
        return digits ? word(pad.scan, pad.character) : pad.cursor_word;
    }
    for (const KeyWords& entry : key_table) {
        if (entry.key != code) continue;
        return alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shifted : entry.normal;
    }
    return 0;
}

}  // namespace platform::host
