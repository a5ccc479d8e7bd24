// A host's key press as the PC's BIOS would queue it (scan << 8 | character), for the window,
// the terminal video, the web page and Windows.
#pragma once

#include <cstdint>

namespace platform::host {

// Physical keys by their USB HID usage (keyboard page 0x07). SDL's scancodes are these
// numbers, and a browser's KeyboardEvent.code names the same keys ("KeyA" is usage 0x04).
namespace usage {
constexpr std::uint16_t a = 0x04, z = 0x1D;
constexpr std::uint16_t digit_1 = 0x1E, digit_0 = 0x27;
constexpr std::uint16_t enter = 0x28, escape = 0x29, backspace = 0x2A, tab = 0x2B, space = 0x2C;
constexpr std::uint16_t minus = 0x2D, equals = 0x2E, left_bracket = 0x2F, right_bracket = 0x30;
constexpr std::uint16_t backslash = 0x31, semicolon = 0x33, apostrophe = 0x34, grave = 0x35;
constexpr std::uint16_t comma = 0x36, period = 0x37, slash = 0x38;
constexpr std::uint16_t f1 = 0x3A, f10 = 0x43, f11 = 0x44, f12 = 0x45;
constexpr std::uint16_t scroll_lock = 0x47, pause = 0x48;
constexpr std::uint16_t insert = 0x49, home = 0x4A, page_up = 0x4B, del = 0x4C, end = 0x4D;
constexpr std::uint16_t page_down = 0x4E, right = 0x4F, left = 0x50, down = 0x51, up = 0x52;
constexpr std::uint16_t keypad_divide = 0x54, keypad_multiply = 0x55, keypad_minus = 0x56;
constexpr std::uint16_t keypad_plus = 0x57, keypad_enter = 0x58;
constexpr std::uint16_t keypad_1 = 0x59, keypad_0 = 0x62, keypad_period = 0x63;
}  // namespace usage

// The modifiers held and the lock states at the moment of a key press.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// Called by the video backends for every key press that is not one of their own hotkeys
// (fullscreen: F11, Alt+Enter) or Ctrl-Break. The BIOS word of a US keyboard for the physical
// key; for a letter key, layout_letter ('a'..'z', or 0 for none) is the letter the user's
// layout puts there, as the character. 0 when the key queues nothing (a modifier alone, an
// unknown key).
std::uint16_t bios_word_of_key(std::uint16_t key_usage, KeyModifiers modifiers, char layout_letter);

}  // namespace platform::host
