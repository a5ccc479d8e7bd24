// The web page's keys against the shared key map: every key that queues a word reaches the
// program from a browser, and every key the page names is one the key map knows.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/host/keymap.h"
#include "platform/web/page_keys.h"

namespace {

namespace usage = platform::host::usage;
using platform::host::bios_word_of_key;
using platform::host::KeyModifiers;

// A word with some modifiers held, and with Num Lock on (the keypad's digits).
bool queues_a_word(std::uint16_t key) {
    const KeyModifiers held[] = {{}, {true, false, false, false, false}, {false, true, false, false, false},
                                 {false, false, true, false, false}, {false, false, false, false, true}};
    for (const KeyModifiers& modifiers : held)
        if (bios_word_of_key(key, modifiers, 0) != 0) return true;
    return false;
}

TEST(PageKeys, NameEachKeyOnceAndEveryKeyTheKeyMapKnows) {
    std::set<std::string> codes;
    std::set<std::uint16_t> usages;
    for (const platform::web::PageKey& key : platform::web::page_keys()) {
        EXPECT_TRUE(codes.insert(key.code).second) << key.code << " named twice";
        EXPECT_TRUE(usages.insert(key.usage).second) << key.code << "'s usage " << key.usage << " named twice";
        // Pause and Scroll Lock reach the program only as Ctrl-Break, which the page sends itself.
        if (key.usage != usage::pause && key.usage != usage::scroll_lock) {
            EXPECT_TRUE(queues_a_word(key.usage)) << key.code << " queues nothing in the key map";
        }
    }
    for (int key = 0; key < 0x100; ++key) {
        // F11 is the page's fullscreen key, as the window's.
        if (key == usage::f11 || !queues_a_word(std::uint16_t(key))) continue;
        EXPECT_TRUE(usages.count(std::uint16_t(key))) << "usage " << key << " queues a word but the page never sends it";
    }
}

}  // namespace
