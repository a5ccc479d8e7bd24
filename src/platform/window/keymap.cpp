// SDL key presses turned into the words the PC BIOS keyboard handler would queue.
//
// A BIOS word is the key's scan code (set 1, the physical key) in the high byte and its
// character in the low byte; keys without a character (function, cursor, Alt combinations)
// have character 0. Scan codes follow the physical key, as on a PC; letters take their
// character from the desktop's layout, everything else from the US layout the BIOS knows.
#include "platform/window/keymap.h"

namespace platform::window {
namespace {

// The words of one key: alone, with Shift, with Ctrl, with Alt (0: queues nothing).
struct KeyWords {
    SDL_Scancode key;
    std::uint16_t normal, shifted, ctrl, alt;
};

constexpr KeyWords key_table[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0x2700},
    {SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0x2800},
    {SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0x2900},
    {SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0x3300},
    {SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0x3400},
    {SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0x3500},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
};

// Scan codes of the letters a..z.
constexpr std::uint8_t letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr char digit_shifted[10] = {'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};

// The keypad's keys 1..9, 0 and the point: scan code, and the word with Num Lock off.
struct KeypadKey {
    SDL_Scancode key;
    char character;
    std::uint8_t scan;
    std::uint16_t cursor_word;
};
constexpr KeypadKey keypad[] = {
    {SDL_SCANCODE_KP_1, '1', 0x4F, 0x4F00}, {SDL_SCANCODE_KP_2, '2', 0x50, 0x5000},
    {SDL_SCANCODE_KP_3, '3', 0x51, 0x5100}, {SDL_SCANCODE_KP_4, '4', 0x4B, 0x4B00},
    {SDL_SCANCODE_KP_5, '5', 0x4C, 0},      {SDL_SCANCODE_KP_6, '6', 0x4D, 0x4D00},
    {SDL_SCANCODE_KP_7, '7', 0x47, 0x4700}, {SDL_SCANCODE_KP_8, '8', 0x48, 0x4800},
    {SDL_SCANCODE_KP_9, '9', 0x49, 0x4900}, {SDL_SCANCODE_KP_0, '0', 0x52, 0x5200},
    {SDL_SCANCODE_KP_PERIOD, '.', 0x53, 0x5300},
};

std::uint16_t word(std::uint8_t scan, int character) {
    return std::uint16_t((scan << 8) | (character & 0xFF));
}

}  // namespace

std::uint16_t bios_word_of_key(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const SDL_Scancode code = key.scancode;

    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        const std::uint8_t scan = letter_scan[code - SDL_SCANCODE_A];
        int letter = (key.sym >= 'a' && key.sym <= 'z') ? int(key.sym) : 'a' + (code - SDL_SCANCODE_A);
        if (alt) return word(scan, 0);
        if (ctrl) return word(scan, letter - 'a' + 1);
        const bool upper = shift != ((key.mod & KMOD_CAPS) != 0);
        return word(scan, upper ? letter - 'a' + 'A' : letter);
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        const int index = code - SDL_SCANCODE_1;  // keys 1..9, then 0
        const std::uint8_t scan = std::uint8_t(0x02 + index);
        if (alt) return word(std::uint8_t(0x78 + index), 0);
        if (ctrl) return index == 1 ? 0x0300 : index == 5 ? 0x071E : 0;
        return word(scan, shift ? digit_shifted[index] : (index == 9 ? '0' : '1' + index));
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        const int index = code - SDL_SCANCODE_F1;
        const int scan = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return word(std::uint8_t(scan + index), 0);
    }
    for (const KeypadKey& pad : keypad) {
        if (pad.key != code) continue;
        const bool digits = ((key.mod & KMOD_NUM) != 0) != shift;
        return digits ? word(pad.scan, pad.character) : pad.cursor_word;
    }
    for (const KeyWords& entry : key_table) {
        if (entry.key != code) continue;
        return alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shifted : entry.normal;
    }
    return 0;
}

}  // namespace platform::window
