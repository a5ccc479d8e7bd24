// The Windows backend's pure rules: scan codes to the PC's keys, the screensaver's arguments.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/keymap.h"
#include "platform/win32/saver_arguments.h"
#include "platform/win32/scan_codes.h"

namespace {

using platform::host::bios_word_of_key;
using platform::host::KeyModifiers;
using platform::win32::parse_saver_arguments;
using platform::win32::SaverArguments;
using platform::win32::usage_of_scan_code;

// A Windows key press (scan code, extended bit) as the BIOS word it must queue, unmodified.
struct ScanCase {
    std::uint8_t scan;
    bool extended;
    // High byte is mostly the scan code and low byte the ASCII character, so key 1 is 0x0231: scan
    // 0x02, then 0x31. Keys without a character have a zero low byte. F11 and F12 break the
    // pattern: scans 0x57 and 0x58 give 0x8500 and 0x8600.
    std::uint16_t word;
};

TEST(Win32Keys, ScanCodesGiveThePcsWords) {
    // The extended bit separates keys that share a scan code. For Enter and / both forms must end
    // in the same word, while the navigation keys are listed only in their extended form.
    const ScanCase cases[] = {
        {0x01, false, 0x011B},  // Esc
        {0x02, false, 0x0231},  // 1
        {0x0B, false, 0x0B30},  // 0
        {0x0E, false, 0x0E08},  // Backspace
        {0x10, false, 0x1071},  // q
        {0x1C, false, 0x1C0D},  // Enter
        {0x1C, true, 0x1C0D},   // keypad Enter
        {0x1E, false, 0x1E61},  // a
        {0x2C, false, 0x2C7A},  // z
        {0x32, false, 0x326D},  // m
        {0x35, false, 0x352F},  // /
        {0x35, true, 0x352F},   // keypad /
        {0x39, false, 0x3920},  // Space
        {0x3B, false, 0x3B00},  // F1
        {0x44, false, 0x4400},  // F10
        {0x57, false, 0x8500},  // F11
        {0x58, false, 0x8600},  // F12
        {0x47, true, 0x4700},   // Home
        {0x48, true, 0x4800},   // Up
        {0x49, true, 0x4900},   // Page Up
        {0x4B, true, 0x4B00},   // Left
        {0x4D, true, 0x4D00},   // Right
        {0x4F, true, 0x4F00},   // End
        {0x50, true, 0x5000},   // Down
        {0x51, true, 0x5100},   // Page Down
        {0x52, true, 0x5200},   // Insert
        {0x53, true, 0x5300},   // Delete
        {0x4A, false, 0x4A2D},  // keypad -
        {0x4E, false, 0x4E2B},  // keypad +
        {0x37, false, 0x372A},  // keypad *
    };
    for (const ScanCase& c : cases) {
        // Two steps are checked as one: the scan code becomes a usage, and the usage becomes the
        // word, so a failure here may come from either table.
        const std::uint16_t usage = usage_of_scan_code(c.scan, c.extended);
        EXPECT_EQ(bios_word_of_key(usage, KeyModifiers{}, 0), c.word)
            << "scan code " << std::hex << int(c.scan) << (c.extended ? " extended" : "");
    }
}

TEST(Win32Keys, KeypadDigitsFollowNumLock) {
    KeyModifiers num_lock;
    num_lock.num_lock = true;
    // Num Lock changes only the low byte: 0x47 stays on top and 0x37, the digit 7, fills the
    // bottom.
    EXPECT_EQ(bios_word_of_key(usage_of_scan_code(0x47, false), num_lock, 0), 0x4737);  // 7
    // Without Num Lock the plain keypad code gives the same word as the extended Home key.
    EXPECT_EQ(bios_word_of_key(usage_of_scan_code(0x47, false), KeyModifiers{}, 0), 0x4700);  // Home
    EXPECT_EQ(bios_word_of_key(usage_of_scan_code(0x52, false), num_lock, 0), 0x5230);  // 0
}

TEST(Win32Keys, ModifiersAndUnknownCodesQueueNothing) {
    // Usage 0 means no key, and the check stops there without asking for a word.
    for (std::uint8_t scan : {0x00, 0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x59, 0x5B, 0x7F, 0xFF})
        EXPECT_EQ(usage_of_scan_code(scan, false), 0) << std::hex << int(scan);
    EXPECT_EQ(usage_of_scan_code(0x1D, true), 0);  // right Ctrl
    EXPECT_EQ(usage_of_scan_code(0x38, true), 0);  // right Alt
}

struct ArgumentCase {
    const char* arguments;
    SaverArguments::Mode mode;
    // Stays 0 when the arguments name no window or are invalid.
    std::uintptr_t window;
};

TEST(Win32Screensaver, ArgumentsInEverySpelling) {
    using Mode = SaverArguments::Mode;
    // Spaces around the switch are ignored, and a number may follow a space or a colon. The number
    // is optional for /c, required and nonzero for /p, and refused for /s. The last entry is too
    // large for 64 bits and must be rejected, not wrapped.
    const ArgumentCase cases[] = {
        {"", Mode::configure, 0},
        {"   ", Mode::configure, 0},
        {"/s", Mode::run, 0},
        {"/S", Mode::run, 0},
        {"-s", Mode::run, 0},
        {" /s ", Mode::run, 0},
        {"/p 1234", Mode::preview, 1234},
        {"/P 1234", Mode::preview, 1234},
        {"/p:66070", Mode::preview, 66070},
        {"/c", Mode::configure, 0},
        {"/c:4242", Mode::configure, 4242},
        {"/C 4242", Mode::configure, 4242},
        {"/p", Mode::invalid, 0},
        {"/p 0", Mode::invalid, 0},
        {"/p x12", Mode::invalid, 0},
        {"/p 12 13", Mode::invalid, 0},
        {"/s 12", Mode::invalid, 0},
        {"/x", Mode::invalid, 0},
        {"/sx", Mode::invalid, 0},
        {"s", Mode::invalid, 0},
        {"/p 99999999999999999999999", Mode::invalid, 0},
    };
    for (const ArgumentCase& c : cases) {
        const SaverArguments parsed = parse_saver_arguments(c.arguments);
        EXPECT_EQ(int(parsed.mode), int(c.mode)) << '"' << c.arguments << '"';
        // Checked for invalid lines too, so "/p 12 13" must not leave 12 behind.
        EXPECT_EQ(parsed.window, c.window) << '"' << c.arguments << '"';
    }
}

}  // namespace
