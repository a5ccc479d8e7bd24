// The 80 x 25 text console as a picture in the VGA's 16 text colours, and as plain text. The
// cells are the emulated PC's (pc/text_console.h owns the text cell); this library draws them.
#pragma once

#include <string>

#include "pictures/console_font.h"
#include "pictures/image.h"
#include "platform/pc/text_console.h"

namespace pictures {

// The VGA text-mode colours 0..15 (black, blue, ... yellow, white) widened to 8 bits.
const std::vector<Rgb8>& text_colours();

// Called for --closing-png. Each cell is drawn font.height rows high; an 8-pixel font gets
// the VGA's 9-pixel cells with a blank ninth column, so 8 x 16 glyphs give 720 x 400. The
// picture's 16 palette entries are text_colours(); a cell's background is its attribute's
// high nibble, its foreground the low one. Bytes the font has no glyph for show as blanks.
IndexedImage render_text_screen(const platform::pc::text_console::TextCell* cells, const ConsoleFont& font);

// Called for --closing-text. The characters row by row, each row ending in a line feed, with
// the blanks at the end of each row and the empty rows at the bottom left out.
std::string text_screen_lines(const platform::pc::text_console::TextCell* cells);

}  // namespace pictures
