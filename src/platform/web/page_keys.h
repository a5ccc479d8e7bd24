// The keys the page passes to the program: each KeyboardEvent.code with the key's USB usage.
//
// Host-side only: make_page_tables writes them into the page's script, and the unit tests
// check them against the shared key map. The numbers are the key map's own (keymap.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/keymap.h"

namespace platform::web {

struct PageKey {
    std::string code;  // KeyboardEvent.code, as "KeyA" or "ArrowUp"
    std::uint16_t usage;
};

inline std::vector<PageKey> page_keys() {
    namespace usage = platform::host::usage;
    // The keys a browser names by what they are; letters, digits, F-keys and the keypad's
    // digits follow from their first one.
    std::vector<PageKey> keys = {
        {"Enter", usage::enter}, {"Escape", usage::escape}, {"Backspace", usage::backspace}, {"Tab", usage::tab},
        {"Space", usage::space}, {"Minus", usage::minus}, {"Equal", usage::equals},
        {"BracketLeft", usage::left_bracket}, {"BracketRight", usage::right_bracket},
        {"Backslash", usage::backslash}, {"Semicolon", usage::semicolon}, {"Quote", usage::apostrophe},
        {"Backquote", usage::grave}, {"Comma", usage::comma}, {"Period", usage::period}, {"Slash", usage::slash},
        {"ScrollLock", usage::scroll_lock}, {"Pause", usage::pause}, {"Insert", usage::insert},
        {"Home", usage::home}, {"PageUp", usage::page_up}, {"Delete", usage::del}, {"End", usage::end},
        {"PageDown", usage::page_down}, {"ArrowRight", usage::right}, {"ArrowLeft", usage::left},
        {"ArrowDown", usage::down}, {"ArrowUp", usage::up}, {"NumpadDivide", usage::keypad_divide},
        {"NumpadMultiply", usage::keypad_multiply}, {"NumpadSubtract", usage::keypad_minus},
        {"NumpadAdd", usage::keypad_plus}, {"NumpadEnter", usage::keypad_enter}, {"Numpad0", usage::keypad_0},
        {"NumpadDecimal", usage::keypad_period},
    };
    for (int i = 0; i <= usage::z - usage::a; ++i)
        keys.push_back({std::string("Key") + char('A' + i), std::uint16_t(usage::a + i)});
    for (int i = 0; i < 9; ++i) keys.push_back({"Digit" + std::to_string(i + 1), std::uint16_t(usage::digit_1 + i)});
    keys.push_back({"Digit0", usage::digit_0});
    static_assert(usage::f12 - usage::f1 == 11, "F1..F12 are consecutive usages");
    for (int i = 0; i < 12; ++i) keys.push_back({"F" + std::to_string(i + 1), std::uint16_t(usage::f1 + i)});
    for (int i = 0; i < 9; ++i) keys.push_back({"Numpad" + std::to_string(i + 1), std::uint16_t(usage::keypad_1 + i)});
    return keys;
}

}  // namespace platform::web
