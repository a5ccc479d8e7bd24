// The text console as text-mode memory holds it: 80 x 25 cells of character and attribute.
//
// The console backend of the headless machine, the web page and the screensaver: console.h's
// functions write into these cells, and the backend shows (or a test reads) them. The
// terminal backend provides the same functions on a real terminal instead, and Windows on its
// console. The emulated PC owns the text cell: the pictures library draws these cells for the
// capture tool and the page's font, and includes this header for them.
#pragma once

#include <cstdint>

namespace platform::pc::text_console {

struct TextCell {
    char character;
    std::uint8_t attribute;  // background << 4 | foreground, as in text-mode memory
};
constexpr int columns = 80;
constexpr int rows = 25;

// Called when a machine is made: every cell blank in attribute, the cursor home, and
// attribute as the colours under the cursor (the console's colours at program start).
void reset(std::uint8_t attribute);

const TextCell* cells();     // rows x columns cells, row by row
int cursor_row();            // 0-based
int cursor_column();         // 0-based
std::uint8_t attribute();    // the current colours, background << 4 | foreground

}  // namespace platform::pc::text_console
