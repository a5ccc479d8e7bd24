// What the PC does where the programs meet it, written once for the emulated PC and for DOS.
//
// Freestanding: no library beyond <cstdint>, so the DOS build includes it too. Each machine
// gives its own operations as the static functions of a class (Machine below); the rules
// here put them together, inline, with no call through a pointer.
//
// - Video modes: the programs use graphics_mode and text_mode (platform.h); set_video_mode
//   ignores any other.
// - Keys: the BIOS queues a key as a word, scan code << 8 | character. DOS hands it out a
//   byte at a time: the character, or, for a key with none (character 0), 0 and then at the
//   next read the scan code.
// - Ctrl-Break: recorded when typed and acted on at the next key read or console write: the
//   keyboard buffer emptied, "^C" and a line break written at the cursor (by the BIOS
//   teletype onto the picture in graphics mode), and the program ended with exit code 255.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::pc {

// Called by each backend's set_video_mode. Whether the mode is one it switches to.
constexpr bool is_program_mode(std::uint8_t mode) { return mode == graphics_mode || mode == text_mode; }

// The byte DOS owes after handing out a key without a character.
struct KeyBytes {
    bool scan_pending = false;
    std::uint8_t pending_scan = 0;

    // Whether a byte is owed.
    bool owed() const { return scan_pending; }

    // Called by a key read: the next byte, the owed scan code first, otherwise from the word
    // take_word(word) gives (false: no key waiting, and nothing is returned).
    template <class TakeWord>
    bool next(TakeWord take_word, std::uint8_t& byte) {
        if (scan_pending) {
            scan_pending = false;
            byte = pending_scan;
            return true;
        }
        std::uint16_t word;
        if (!take_word(word)) return false;
        byte = std::uint8_t(word);
        if (byte == 0) {
            scan_pending = true;
            pending_scan = std::uint8_t(word >> 8);
        }
        return true;
    }
};

// A machine's operations, as the static functions of a class:
//   bool take_break()          the recorded Ctrl-Break, cleared as it is taken
//   void empty_keyboard()      the keyboard buffer and any owed byte dropped
//   void put_text(const char*) text at the cursor in the current mode, no Ctrl-Break check
//   void put_line_break()      carriage return and line feed in the current mode
//   bool take_byte(uint8_t&)   a key byte if one waits (through a KeyBytes), never waiting
//   void wait_for_key()        blocks until a key or a Ctrl-Break may have arrived

// Called at key reads and after console writes.
template <class Machine>
void act_on_break() {
    if (!Machine::take_break()) return;
    Machine::empty_keyboard();
    Machine::put_text("^C");
    Machine::put_line_break();
    exit_process(255);
}

// The seam's read_key on a machine.
template <class Machine>
std::uint8_t read_key() {
    for (;;) {
        act_on_break<Machine>();
        std::uint8_t byte;
        if (Machine::take_byte(byte)) return byte;
        Machine::wait_for_key();
    }
}

// The seam's write_text and end_line on a machine.
template <class Machine>
void write_text(const char* text) {
    Machine::put_text(text);
    act_on_break<Machine>();
}

template <class Machine>
void end_line() {
    Machine::put_line_break();
    act_on_break<Machine>();
}

}  // namespace platform::pc
