// Drawing text-mode cells with a console font, and reading them back as lines.
#include "pictures/text_screen.h"

#include "platform/frame_format.h"

namespace pictures {

namespace text_console = platform::pc::text_console;

// The table is widened on the first call, and later calls return the same list. Its order is that
// of the attribute values, so a colour nibble serves directly as a palette index.
const std::vector<Rgb8>& text_colours() {
    // The default text-mode DAC entries: 0x2A for the normal intensity, 0x15 added for the
    // bright colours, and brown's green halved.
    static const std::vector<Rgb8> colours = [] {
        constexpr platform::DacEntry table[16] = {
            {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
            {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
            {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
            {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
        };
        std::vector<Rgb8> list;
        for (const platform::DacEntry& entry : table) list.push_back(platform::widened(entry));
        return list;
    }();
    return colours;
}

IndexedImage render_text_screen(const text_console::TextCell* cells, const ConsoleFont& font) {
    // An 8-pixel font gets the VGA's 9-pixel cell; the extra column shows the background and keeps
    // letters apart.
    const int cell_width = font.width == 8 ? 9 : font.width;
    IndexedImage image;
    image.width = text_console::columns * cell_width;
    image.height = text_console::rows * font.height;
    image.palette = text_colours();
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    for (int row = 0; row < text_console::rows; ++row)
        for (int column = 0; column < text_console::columns; ++column) {
            const text_console::TextCell& cell = cells[row * text_console::columns + column];
            // Attribute 0x1F gives foreground 15 (white) on background 1 (blue). Bit 7 counts as
            // part of the background, so it selects a bright colour, not blinking.
            const std::uint8_t foreground = cell.attribute & 0x0F, background = (cell.attribute >> 4) & 0x0F;
            const auto code = static_cast<unsigned char>(cell.character);
            // Cells hold code page 437, which agrees with Unicode on printable ASCII.
            const std::uint8_t* glyph = code >= 0x20 && code < 0x7F ? font.glyph(code) : nullptr;
            for (int y = 0; y < font.height; ++y) {
                std::uint8_t* out = &image.pixels[std::size_t(row * font.height + y) * std::size_t(image.width) +
                                                  std::size_t(column * cell_width)];
                for (int x = 0; x < cell_width; ++x) {
                    // The tests before the glyph read matter: a null glyph leaves the cell blank,
                    // and at x = 8 an 8-pixel font would otherwise read the next row's byte. In a
                    // 16-pixel font, x = 10 tests mask 0x20 of byte 1.
                    const bool lit = glyph && x < font.width &&
                                     (glyph[y * font.row_bytes + x / 8] & (0x80 >> (x % 8)));
                    out[x] = lit ? foreground : background;
                }
            }
        }
    return image;
}

std::string text_screen_lines(const text_console::TextCell* cells) {
    std::string text;
    std::size_t kept = 0;  // length of text up to the last row that holds anything
    for (int row = 0; row < text_console::rows; ++row) {
        std::string line;
        for (int column = 0; column < text_console::columns; ++column)
            line += cells[row * text_console::columns + column].character;
        // On a row of spaces find_last_not_of returns npos, and adding 1 wraps to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
        // Blank rows between filled ones survive, while those after the last are cut: rows "A",
        // blank, "B" keep 5 characters. An entirely blank screen yields an empty string.
        if (!line.empty()) kept = text.size();
    }
    text.resize(kept);
    return text;
}

}  // namespace pictures
