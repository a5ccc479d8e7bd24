// The platform seam: every service the two programs take from the machine they run on.
//
// The system's own code sees only this header, by one rule: the display module alone reaches
// the display (video memory, the DAC, the video modes, the retrace wait) and every other
// module goes through display for it; the rest of the seam (keyboard, text console, delay,
// time of day, process) has no module of the system's own in front of it and is called
// directly. This header must stay free of SDL and of anything else a backend uses.
//
// Who provides each part. Each executable is built for one target, with that target's files
// alone; nothing here is chosen at run time (on the desktop the process picks its video at
// start-up, behind this seam: videos/video_choice.cpp).
//   function                          desktop       headless      web       dos
//   video memory and DAC accessors    pc/access/ over pc/video_arrays.h     dos/access/
//   set_video_mode, wait_retrace_end,
//   delay, time_of_day, exit_process,
//   run_program                       unix/         headless/     web/      dos/
//                                     (its video: window/ or terminal/)
//   key_available, read_key           pc/, from the keyboard buffer that    dos/
//                                     the backend fills (host/keymap: keys  (int 16h)
//                                     to BIOS words)
//   clear_screen, set_text_colour,    pc/: the BIOS teletype onto the       dos/
//   write_text, end_line              picture in graphics mode, else the    (int 10h)
//                                     console (pc/console.h): terminal/
//                                     under the window and the terminal
//                                     video, pc/text_console with the
//                                     others
// On Windows, win32/ takes the desktop's column: its process, window and console.
// What DOS and the emulated PC do alike (the key bytes, Ctrl-Break, the two video modes) is
// written once, in pc/machine_rules.h.
#pragma once

#include <cstdint>

namespace platform {

// ---- Emulated VGA -------------------------------------------------------------------------

// One palette register of the VGA DAC: red, green, blue, each a 6-bit intensity 0..63.
struct DacEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const DacEntry&) const = default;
};

// Video memory (the 64 KB graphics window at A000:0000; in mode 0x13 its first 64,000 bytes
// are the 320 x 200 picture, one palette index per pixel) and the DAC's 256 registers are
// reached through inline accessors that each target gives in its own "video_access.h",
// found through the include path: the emulated PC's arrays on the host
// (platform/pc/access/), segment A000 and the DAC's ports on DOS (platform/dos/access/).
// The display module alone calls them (display.h includes that header; this one does not,
// so it stands alone), and each pixel accessor is one byte access:
//   write_video_byte(offset, value)     byte at A000:offset := value
//   read_video_byte(offset)             byte at A000:offset
//   move_video_bytes(to, from, count)   block move within video memory, overlap allowed
//   fill_video_bytes(at, value, count)  block fill within video memory
//   write_dac_register(index, entry)    index to port 0x3C8, then red, green, blue to 0x3C9
//   read_dac_register(index)            index to port 0x3C7, then three reads of 0x3C9

// The two video modes the programs set, and the picture of the first.
constexpr std::uint8_t graphics_mode = 0x13;  // 320 x 200, 256 colours, one byte a pixel
constexpr std::uint8_t text_mode = 3;         // 80 x 25 colour text
constexpr int frame_width = 320;
constexpr int frame_height = 200;
constexpr int frame_bytes = frame_width * frame_height;  // video memory's first 64,000 bytes

// Called by the display module to switch modes through the BIOS (int 10h, function 0).
// 0x13: graphics, video memory all zero, register 0 black; registers 1..255 are zeroed on the
// emulated PC and hold the VGA's default palette on DOS, and the programs never show them.
// 3: 80 x 25 colour text with a cleared screen; the graphics picture is gone. Any other mode
// is ignored.
void set_video_mode(std::uint8_t mode);

// Called by the display module before every paced step. Returns at the end of a vertical
// retrace: the one in progress if called during a retrace, otherwise the next one. The
// retrace comes once per frame at the VGA's 70.086 Hz. Never times out while the retrace
// comes; on DOS, where the status port may stop changing, it returns after at most 110 ms
// without one, so that a lost retrace cannot hang the program.
void wait_retrace_end();

// ---- Keyboard facility --------------------------------------------------------------------

// Called by the show loop each turn. True when read_key would return at once. Never waits.
bool key_available();

// Called by the show loop and by tiletest. Waits for one byte from the keyboard buffer and
// returns it: a key's character code, or 0 and then, on the next call, the key's scan code
// for a key without one. Acts first on a recorded Ctrl-Break (see exit_process).
std::uint8_t read_key();

// ---- Text console (80 x 25, sixteen colours) ----------------------------------------------

// Called by the closing screen. Blanks the whole screen in the current colours and puts the
// cursor in the top-left cell.
void clear_screen();

// Called by the closing screen. Later writes use colour (0..15) as their foreground; the
// background colour is never changed.
void set_text_colour(std::uint8_t colour);

// Called by the closing screen. Writes the NUL-terminated text at the cursor, advancing it,
// wrapping at the right edge and scrolling at the bottom. Acts on a recorded Ctrl-Break
// right after the write.
void write_text(const char* text);

// Called by the closing screen. Moves the cursor to column 1 of the next row, scrolling at
// the bottom. Acts on a recorded Ctrl-Break right after it.
void end_line();

// ---- Time ---------------------------------------------------------------------------------

// Called at the end of the fade-out. Pauses for delay_ms milliseconds; touches neither the
// canvas nor the palette.
void delay(std::uint32_t delay_ms);

struct TimeOfDay {
    std::uint8_t hours;       // 0..23
    std::uint8_t minutes;     // 0..59
    std::uint8_t seconds;     // 0..59
    std::uint8_t hundredths;  // 0..99
};

// Called once per run to seed the random source. The local time of day.
TimeOfDay time_of_day();

// ---- Process ------------------------------------------------------------------------------

// Called at the end of a run: exit code 0 after a normal run. The console and keyboard layer
// calls it with 255 after a Ctrl-Break: that layer records a Ctrl-Break (and queues it as the
// key 0, 0); at the next read_key, write_text or end_line it empties the keyboard buffer,
// writes "^C" and a line break at the cursor (onto the top-left of the picture while
// graphics mode is on) and ends the process with 255, leaving the display as it stands.
[[noreturn]] void exit_process(std::uint8_t exit_code);

// A program's entry point. It ends by calling exit_process and never returns.
using ProgramEntry = void (*)();

// Called by each executable's main(). Starts the console and keyboard layer (Ctrl-Break
// taken over, the console's colours noted), runs entry, and gives the exit code it ended
// with as main's result.
int run_program(ProgramEntry entry);

}  // namespace platform
