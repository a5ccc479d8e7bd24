// Fuzz target: the key map and the keyboard buffer.
// The key map: the same press gives the same word; modifiers alone queue nothing; a letter
// key's scan code is the physical key's whatever the layout, and its character the layout's
// letter in the case Shift and Caps Lock give, Ctrl's control code, or none with Alt.
// The buffer, driven by pushes and reads, against a model: a ring of 15 words that
// drops keys when full, read a byte at a time, a character code of 0 followed by the scan code.
#include <deque>

#include "fuzz_check.h"
#include "platform/headless/headless.h"
#include "platform/host/keymap.h"
#include "platform/pc/pc.h"

namespace {

namespace pc = platform::pc;
namespace host = platform::host;

void check_key_map(fuzz::Bytes& bytes) {
    const std::uint16_t usage = std::uint16_t(bytes.byte() | (bytes.byte() & 1) << 8);
    const std::uint8_t held = bytes.byte();
    const host::KeyModifiers modifiers{bool(held & 1), bool(held & 2), bool(held & 4), bool(held & 8), bool(held & 16)};
    const char layout = char(bytes.byte());
    const std::uint16_t word = host::bios_word_of_key(usage, modifiers, layout);
    FUZZ_CHECK(word == host::bios_word_of_key(usage, modifiers, layout), "usage %02x: two words", usage);
    if (usage >= 0xE0 && usage <= 0xE7) FUZZ_CHECK(word == 0, "modifier %02x queues %04x", usage, word);
    if (usage < host::usage::a || usage > host::usage::z) return;
    const std::uint8_t character = word & 0xFF, scan = word >> 8;
    FUZZ_CHECK(scan != 0 && scan == host::bios_word_of_key(usage, {}, 0) >> 8, "letter %02x: scan %02x", usage, scan);
    const char letter = layout >= 'a' && layout <= 'z' ? layout : char('a' + usage - host::usage::a);
    if (modifiers.alt) {
        FUZZ_CHECK(character == 0, "Alt+letter %02x gives character %02x", usage, character);
    } else if (modifiers.ctrl) {
        FUZZ_CHECK(character == letter - 'a' + 1, "Ctrl+%c gives %02x", letter, character);
    } else {
        const bool upper = modifiers.shift != modifiers.caps_lock;
        FUZZ_CHECK(character == (upper ? letter - 'a' + 'A' : letter), "%c (upper %d) gives %02x", letter, upper,
                   character);
    }
}

void check_buffer(fuzz::Bytes& bytes) {
    platform::headless::reset();
    std::deque<std::uint16_t> model;
    bool scan_pending = false;
    std::uint8_t pending_scan = 0;
    for (int step = 0; step < 200 && !bytes.empty(); ++step) {
        switch (bytes.byte() % 2) {
        case 0: {
            const std::uint16_t word = bytes.word();
            pc::push_key(word);
            if (model.size() < pc::keyboard_buffer_keys) model.push_back(word);
            break;
        }
        default:
            if (!platform::key_available()) break;
            {
                std::uint8_t expected;
                if (scan_pending) {
                    scan_pending = false;
                    expected = pending_scan;
                } else {
                    const std::uint16_t word = model.front();
                    model.pop_front();
                    expected = word & 0xFF;
                    if (expected == 0) {
                        scan_pending = true;
                        pending_scan = word >> 8;
                    }
                }
                const std::uint8_t read = platform::read_key();
                FUZZ_CHECK(read == expected, "read %02x, the model %02x", read, expected);
            }
            break;
        }
        FUZZ_CHECK(platform::key_available() == (scan_pending || !model.empty()),
                   "key_available %d with %zu keys and a scan pending %d", platform::key_available(), model.size(),
                   scan_pending);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes(data, size);
    // The first byte shares the input out: that many key presses, then the buffer's steps.
    const int presses = bytes.byte() % 16;
    for (int i = 0; i < presses; ++i) check_key_map(bytes);
    check_buffer(bytes);
    return 0;
}
