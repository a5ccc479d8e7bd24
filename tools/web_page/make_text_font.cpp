// Build tool: the web page's text font, drawn by the pictures library's text-screen code.
//
// Usage: make_text_font FONT.psf[.gz] OUTPUT
// Writes the 16 text colours (3 bytes each, 8-bit) and the 95 glyphs of codes 0x20..0x7E as
// the library draws them in a 9 x 16 cell: 16 rows per glyph, each a little-endian
// 16-bit word with the leftmost of its 9 pixels in bit 8. So the page's closing screen and
// advert-capture's --closing-png come from one font, read and drawn one way.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pictures/console_font.h"
#include "pictures/text_screen.h"
#include "platform/pc/text_console.h"

namespace {

constexpr int first_code = 0x20;
constexpr int glyph_count = 0x7F - first_code;
constexpr int cell_width = 9;
constexpr int cell_height = 16;

std::vector<unsigned char> web_font(const pictures::ConsoleFont& font) {
    if (font.width != 8 || font.height != cell_height)
        throw std::runtime_error("the font must have 8 x 16 glyphs (it has " + std::to_string(font.width) + " x " +
                                 std::to_string(font.height) + ")");
    // The printable characters in white on black, one cell each, as on a text screen.
    namespace text_console = platform::pc::text_console;
    std::vector<text_console::TextCell> cells(text_console::rows * text_console::columns,
                                              text_console::TextCell{' ', 0x0F});
    for (int code = first_code; code < first_code + glyph_count; ++code)
        cells[std::size_t(code - first_code)] = text_console::TextCell{char(code), 0x0F};
    const pictures::IndexedImage image = pictures::render_text_screen(cells.data(), font);

    std::vector<unsigned char> out;
    for (const pictures::Rgb8& colour : pictures::text_colours()) {
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
    for (int glyph = 0; glyph < glyph_count; ++glyph) {
        const int row = glyph / text_console::columns, column = glyph % text_console::columns;
        for (int y = 0; y < cell_height; ++y) {
            unsigned bits = 0;
            for (int x = 0; x < cell_width; ++x) {
                const std::size_t at = std::size_t((row * cell_height + y) * image.width + column * cell_width + x);
                if (image.pixels[at] == 15) bits |= 0x100u >> x;
            }
            out.push_back(static_cast<unsigned char>(bits & 0xFF));
            out.push_back(static_cast<unsigned char>(bits >> 8));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_text_font FONT.psf[.gz] OUTPUT\n");
        return 2;
    }
    try {
        const std::vector<unsigned char> data = web_font(pictures::load_console_font(argv[1]));
        files::OutputFile output(argv[2]);
        std::fwrite(data.data(), 1, data.size(), output.open());
        output.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_text_font: %s\n", e.what());
        return 1;
    }
    return 0;
}
