// The text console in text-mode memory: 80 x 25 cells, a cursor, wrapping and scrolling.
#include "platform/pc/text_console.h"

#include <cstring>

#include "platform/pc/console.h"

namespace platform::pc {
namespace text_console {
namespace {

struct Screen {
    TextCell cells[rows * columns];
    int row = 0;
    int column = 0;
    std::uint8_t attribute = 0x07;
};

Screen screen;

void scroll_up() {
    std::memmove(screen.cells, screen.cells + columns, sizeof(TextCell) * columns * (rows - 1));
    for (int x = 0; x < columns; ++x) screen.cells[(rows - 1) * columns + x] = TextCell{' ', screen.attribute};
}

void next_row() {
    if (++screen.row == rows) {
        scroll_up();
        screen.row = rows - 1;
    }
}

void fill(std::uint8_t attribute) {
    for (TextCell& cell : screen.cells) cell = TextCell{' ', attribute};
    screen.row = screen.column = 0;
}

}  // namespace

void reset(std::uint8_t attribute) {
    screen.attribute = attribute;
    fill(attribute);
}

const TextCell* cells() { return screen.cells; }
int cursor_row() { return screen.row; }
int cursor_column() { return screen.column; }
std::uint8_t attribute() { return screen.attribute; }

}  // namespace text_console
}  // namespace platform::pc

namespace platform::console {

namespace text_console = pc::text_console;
using text_console::screen;

// The console's colours are those of the cell under the cursor, without the blink bit.
void start() { screen.attribute &= 0x7F; }
void stop() {}

void clear() { text_console::fill(screen.attribute); }

void set_foreground(std::uint8_t colour) {
    screen.attribute = std::uint8_t((screen.attribute & 0xF0) | (colour & 0x0F));
}

void put_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        screen.cells[screen.row * text_console::columns + screen.column] =
            text_console::TextCell{*p, screen.attribute};
        if (++screen.column == text_console::columns) {
            screen.column = 0;
            text_console::next_row();
        }
    }
}

void put_line_break() {
    screen.column = 0;
    text_console::next_row();
}

// The BIOS clears text mode 3 with light gray on black; the console's own colours stay.
void mode_set_text() { text_console::fill(0x07); }

// No terminal here echoes a ^C.
void note_interrupt() {}

}  // namespace platform::console
