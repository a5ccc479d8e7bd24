// The PC keyboard: the BIOS buffer's 15 places, and the words the BIOS queues for key presses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/host/keymap.h"
#include "platform/pc/pc.h"

namespace {

namespace pc = platform::pc;
namespace host = platform::host;

// Every byte the buffer gives without waiting.
std::string drain() {
    // read_key is called only while a key is available, so an empty buffer gives an empty string
    // instead of a wait. A word without a character adds two bytes to the result, 0 and then its
    // scan code.
    std::string read;
    while (platform::key_available()) read += char(platform::read_key());
    return read;
}

// Pushes the letters of text as keys with a character code.
void push_letters(const std::string& text) {
    // All letters share the scan code 0x1E, since these tests look only at the character in the
    // low byte. The cast to an unsigned byte keeps a negative char from spreading ones into the
    // scan code.
    for (char c : text) pc::push_key(std::uint16_t(0x1E00 | std::uint8_t(c)));
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndDropsWhatComesAfter) {
    struct Case {
        const char* what;
        // Entry 0 goes into an empty buffer; before each later entry the test reads five keys to
        // make room.
        std::vector<std::string> pushes_then_reads;  // pushed; then, by turns, read and pushed
        std::string expected;                         // all that was read, in order
    };
    const Case cases[] = {
        {"fifteen fit", {"abcdefghijklmno"}, "abcdefghijklmno"},
        {"the sixteenth is dropped", {"abcdefghijklmnop"}, "abcdefghijklmno"},
        {"every key after the fifteenth", {"abcdefghijklmnopqrstu"}, "abcdefghijklmno"},
        // Five read leave ten: five more fit, round the ring's end, and the rest are dropped.
        {"room made by reading", {"abcdefghijklmno", "ABCDEFGHIJ"},
         "abcdefghijklmnoABCDE"},
    };
    for (const Case& c : cases) {
        // Keys left by one case would take places from the next, so each starts with an empty
        // buffer.
        platform::headless::reset();
        std::string read;
        push_letters(c.pushes_then_reads[0]);
        for (std::size_t k = 1; k < c.pushes_then_reads.size(); ++k) {
            // These reads do not ask whether a key is there, so a case with a second entry must
            // have at least five keys queued at this point.
            for (int n = 0; n < 5; ++n) read += char(platform::read_key());
            push_letters(c.pushes_then_reads[k]);
        }
        read += drain();
        EXPECT_EQ(read, c.expected) << c.what;
    }
}

// Places are counted in words, not in the bytes read back: fourteen letters and Up fill all
// fifteen places, yet drain gives sixteen bytes.
TEST(KeyboardBuffer, AWordWithoutCharacterTakesOnePlaceAndReadsAsTwoBytes) {
    platform::headless::reset();
    for (int n = 0; n < 14; ++n) pc::push_key(0x1E61);  // 'a'
    pc::push_key(0x4800);                               // Up: the fifteenth place
    pc::push_key(0x1E62);                               // dropped
    const std::string read = drain();
    // The explicit length 2 is needed because the first byte is 0, which would otherwise end the
    // literal and give an empty string.
    EXPECT_EQ(read, std::string(14, 'a') + std::string("\0\x48", 2));
}

// The words of an IBM PC BIOS (int 16h, function 0) for a US keyboard.
TEST(BiosWordOfKey, TheWordsThePcBiosQueues) {
    using host::KeyModifiers;
    namespace usage = host::usage;
    const KeyModifiers none{};
    const KeyModifiers shift{.shift = true};
    const KeyModifiers ctrl{.ctrl = true};
    const KeyModifiers alt{.alt = true};
    const KeyModifiers caps{.caps_lock = true};
    // Shift and Caps Lock cancel each other for letters, so the pair gives the small letter again.
    const KeyModifiers caps_shift{.shift = true, .caps_lock = true};
    const KeyModifiers num{.num_lock = true};
    const KeyModifiers num_shift{.shift = true, .num_lock = true};
    struct Case {
        const char* what;
        std::uint16_t key;
        KeyModifiers modifiers;
        // The letter that the user's layout puts on the key, or 0 if it has none; a letter key
        // then falls back on its US letter. Only the character follows the layout: q on the A key
        // gives 0x1E71, still with the scan code 0x1E.
        char layout_letter;
        // The scan code is in the high byte and the character in the low byte. A word of 0 means
        // that nothing is queued, which differs from a key without a character: Ctrl+2 gives
        // 0x0300.
        std::uint16_t word;
    };
    // The A key shows the pattern: with the scan code 0x1E it gives 0x61 alone, 0x41 with Shift,
    // 0x01 with Ctrl, which is 0x61 & 0x1F, and 0 with Alt. Other keys change their scan code as
    // well, as F1 does from 0x3B to 0x54 with Shift.
    const Case cases[] = {
        {"a", usage::a, none, 'a', 0x1E61},
        {"Shift+a", usage::a, shift, 'a', 0x1E41},
        {"Caps Lock a", usage::a, caps, 'a', 0x1E41},
        {"Caps Lock Shift+a", usage::a, caps_shift, 'a', 0x1E61},
        {"Ctrl+a", usage::a, ctrl, 'a', 0x1E01},
        {"Alt+a", usage::a, alt, 'a', 0x1E00},
        {"z", usage::z, none, 'z', 0x2C7A},
        {"the A key of a layout that puts q there", usage::a, none, 'q', 0x1E71},
        {"a letter key with no layout letter", usage::a, none, 0, 0x1E61},
        {"1", usage::digit_1, none, 0, 0x0231},
        {"Shift+1", usage::digit_1, shift, 0, 0x0221},
        {"Alt+1", usage::digit_1, alt, 0, 0x7800},
        {"0", usage::digit_0, none, 0, 0x0B30},
        {"Shift+0", usage::digit_0, shift, 0, 0x0B29},
        {"Ctrl+2", std::uint16_t(usage::digit_1 + 1), ctrl, 0, 0x0300},
        {"Ctrl+6", std::uint16_t(usage::digit_1 + 5), ctrl, 0, 0x071E},
        {"Ctrl+1 queues nothing", usage::digit_1, ctrl, 0, 0},
        {"F1", usage::f1, none, 0, 0x3B00},
        {"Shift+F1", usage::f1, shift, 0, 0x5400},
        {"Ctrl+F1", usage::f1, ctrl, 0, 0x5E00},
        {"Alt+F1", usage::f1, alt, 0, 0x6800},
        {"F10", usage::f10, none, 0, 0x4400},
        {"F11 (the window keeps it for fullscreen; a terminal sends it)", usage::f11, none, 0, 0x8500},
        {"Shift+F11", usage::f11, shift, 0, 0x8700},
        {"F12", usage::f12, none, 0, 0x8600},
        {"Alt+F12", usage::f12, alt, 0, 0x8C00},
        {"Esc", usage::escape, none, 0, 0x011B},
        {"Ctrl+[ is the character of Esc", usage::left_bracket, ctrl, 0, 0x1A1B},
        {"Alt+] is Esc's character code as its scan code", usage::right_bracket, alt, 0, 0x1B00},
        {"Enter", usage::enter, none, 0, 0x1C0D},
        {"Ctrl+Enter", usage::enter, ctrl, 0, 0x1C0A},
        {"Backspace", usage::backspace, none, 0, 0x0E08},
        {"Shift+Tab", usage::tab, shift, 0, 0x0F00},
        {"Space", usage::space, none, 0, 0x3920},
        {"Up", usage::up, none, 0, 0x4800},
        {"Ctrl+Up", usage::up, ctrl, 0, 0x8D00},
        {"Alt+Esc", usage::escape, alt, 0, 0x0100},
        {"keypad 7, Num Lock on", std::uint16_t(usage::keypad_1 + 6), num, 0, 0x4737},
        {"keypad 7, Num Lock off", std::uint16_t(usage::keypad_1 + 6), none, 0, 0x4700},
        {"Shift+keypad 7, Num Lock on", std::uint16_t(usage::keypad_1 + 6), num_shift, 0, 0x4700},
        {"keypad 5, Num Lock off", std::uint16_t(usage::keypad_1 + 4), none, 0, 0},
        {"keypad point, Num Lock on", usage::keypad_period, num, 0, 0x532E},
        {"keypad Enter", usage::keypad_enter, none, 0, 0x1C0D},
        {"a modifier alone (left Ctrl)", 0xE0, ctrl, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::bios_word_of_key(c.key, c.modifiers, c.layout_letter), c.word)
            << c.what << ": 0x" << std::hex << host::bios_word_of_key(c.key, c.modifiers, c.layout_letter);
}

}  // namespace
