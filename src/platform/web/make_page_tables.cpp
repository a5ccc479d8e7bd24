// Build tool: the page's tables from the C++ ones, as an ES module (page_tables.js).
//
// Usage: make_page_tables OUTPUT
// Writes usageOfCode, each KeyboardEvent.code the page passes on with its USB usage from the
// shared key map's numbers; and boardName and telephone, as the lettering strips spell them,
// for the picture's text alternative. So the page repeats none of these numbers or names.
#include <cstdio>
#include <string>

#include "common/phone.h"
#include "lettering/strips.h"
#include "platform/host/keymap.h"

namespace {

namespace usage = platform::host::usage;

struct NamedKey {
    const char* code;
    std::uint16_t usage;
};

// The keys a browser names by what they are; letters, digits, F-keys and the keypad's digits
// follow from their first one.
constexpr NamedKey named_keys[] = {
    {"Enter", usage::enter}, {"Escape", usage::escape}, {"Backspace", usage::backspace}, {"Tab", usage::tab},
    {"Space", usage::space}, {"Minus", usage::minus}, {"Equal", usage::equals},
    {"BracketLeft", usage::left_bracket}, {"BracketRight", usage::right_bracket}, {"Backslash", usage::backslash},
    {"Semicolon", usage::semicolon}, {"Quote", usage::apostrophe}, {"Backquote", usage::grave},
    {"Comma", usage::comma}, {"Period", usage::period}, {"Slash", usage::slash},
    {"ScrollLock", usage::scroll_lock}, {"Pause", usage::pause}, {"Insert", usage::insert}, {"Home", usage::home},
    {"PageUp", usage::page_up}, {"Delete", usage::del}, {"End", usage::end}, {"PageDown", usage::page_down},
    {"ArrowRight", usage::right}, {"ArrowLeft", usage::left}, {"ArrowDown", usage::down}, {"ArrowUp", usage::up},
    {"NumpadDivide", usage::keypad_divide}, {"NumpadMultiply", usage::keypad_multiply},
    {"NumpadSubtract", usage::keypad_minus}, {"NumpadAdd", usage::keypad_plus},
    {"NumpadEnter", usage::keypad_enter}, {"Numpad0", usage::keypad_0}, {"NumpadDecimal", usage::keypad_period},
};

std::string key_table() {
    std::string out;
    auto add = [&out](const std::string& code, int key_usage) {
        out += "  " + code + ": " + std::to_string(key_usage) + ",\n";
    };
    for (const NamedKey& key : named_keys) add(key.code, key.usage);
    for (int i = 0; i <= usage::z - usage::a; ++i) add(std::string("Key") + char('A' + i), usage::a + i);
    for (int i = 0; i < 9; ++i) add("Digit" + std::to_string(i + 1), usage::digit_1 + i);
    add("Digit0", usage::digit_0);
    static_assert(usage::f12 - usage::f1 == 11, "F1..F12 are consecutive usages");
    for (int i = 0; i < 12; ++i) add("F" + std::to_string(i + 1), usage::f1 + i);
    for (int i = 0; i < 9; ++i) add("Numpad" + std::to_string(i + 1), usage::keypad_1 + i);
    return out;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_tables OUTPUT\n");
        return 2;
    }
    const std::string telephone = std::string(common::phone_area_code) + "-" + common::phone_exchange + "-" +
                                  common::phone_line;
    const std::string text =
        "// Made at build time by make_page_tables from the key map, the telephone number and the\n"
        "// lettering strips: edit those, not this.\n\n"
        "// KeyboardEvent.code to the key's USB usage, which the shared key map is keyed by.\n"
        "export const usageOfCode = {\n" + key_table() + "};\n\n"
        "// The board's name and telephone number as the strips spell them.\n"
        "export const boardName = " + quoted(lettering::right_strip_text) + ";\n"
        "export const telephone = " + quoted(telephone) + ";\n";
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        written = std::fclose(file) == 0 && written;
    }
    if (!written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
