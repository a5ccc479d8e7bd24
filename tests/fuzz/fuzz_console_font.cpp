// Fuzz target: the PSF font reader and the closing screen drawn with what it read.
// Byte 0 chooses the path: bit 0 set, the rest is written gzipped; bit 1 set, it is read both
// ways, which must give the same font. The reader either gives a font whose sizes agree with
// its glyphs, or throws FileError with one line; the drawn screen is the font's size and
// shows each cell only in its own two colours, with a blank ninth column for 8-pixel fonts.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "files/errors.h"
#include "pictures/console_font.h"
#include "pictures/text_screen.h"

namespace {

namespace text_console = platform::pc::text_console;

const std::string& scratch_path() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-console-font-XXXXXX";
        const int fd = mkstemp(name);
        FUZZ_CHECK(fd >= 0, "no temporary file");
        close(fd);
        return std::string(name);
    }();
    return path;
}

void write_font(const std::uint8_t* data, std::size_t size, bool gzipped) {
    if (gzipped) {
        gzFile file = gzopen(scratch_path().c_str(), "wb");
        FUZZ_CHECK(file, "cannot write %s", scratch_path().c_str());
        if (size) FUZZ_CHECK(gzwrite(file, data, unsigned(size)) == int(size), "short gzip write");
        gzclose(file);
    } else {
        std::FILE* file = std::fopen(scratch_path().c_str(), "wb");
        FUZZ_CHECK(file, "cannot write %s", scratch_path().c_str());
        if (size) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size, "short write");
        std::fclose(file);
    }
}

// The font, or an empty one after a FileError, whose message is checked.
pictures::ConsoleFont read_font(const std::uint8_t* data, std::size_t size, bool gzipped) {
    write_font(data, size, gzipped);
    try {
        return pictures::load_console_font(scratch_path());
    } catch (const files::FileError& error) {
        const std::string message = error.what();
        FUZZ_CHECK(message.rfind("cannot read the console font ", 0) == 0, "message '%s'", message.c_str());
        for (char c : message)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte in '%s'", message.c_str());
        return {};
    }
}

void check_font(const pictures::ConsoleFont& font) {
    FUZZ_CHECK(font.width >= 1 && font.width <= 32, "width %d", font.width);
    FUZZ_CHECK(font.height >= 1 && font.height <= 255, "height %d", font.height);
    FUZZ_CHECK(font.row_bytes == (font.width + 7) / 8, "row bytes %d for width %d", font.row_bytes, font.width);
    const std::size_t glyph_bytes = std::size_t(font.row_bytes) * std::size_t(font.height);
    FUZZ_CHECK(font.glyphs.size() == font.glyph_count * glyph_bytes, "%zu glyph bytes for %zu glyphs",
               font.glyphs.size(), font.glyph_count);
    for (const auto& [code, index] : font.unicode) {
        FUZZ_CHECK(index < font.glyph_count, "code %u maps to glyph %zu of %zu", code, index, font.glyph_count);
        const std::uint8_t* glyph = font.glyph(code);
        FUZZ_CHECK(glyph == font.glyphs.data() + index * glyph_bytes, "code %u finds another glyph", code);
    }
}

void check_screen(const pictures::ConsoleFont& font) {
    // Every character in every colour pair somewhere on the screen.
    static text_console::TextCell cells[text_console::rows * text_console::columns];
    for (int i = 0; i < text_console::rows * text_console::columns; ++i)
        cells[i] = {char(i % 256), std::uint8_t(i * 7 / 3)};
    const pictures::IndexedImage image = pictures::render_text_screen(cells, font);
    const int cell_width = font.width == 8 ? 9 : font.width;
    FUZZ_CHECK(image.width == text_console::columns * cell_width && image.height == text_console::rows * font.height,
               "%d x %d for a %d x %d font", image.width, image.height, font.width, font.height);
    FUZZ_CHECK(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height), "pixels");
    FUZZ_CHECK(image.palette.size() == 16, "%zu colours", image.palette.size());
    for (int cell = 0; cell < text_console::rows * text_console::columns; ++cell) {
        const int row = cell / text_console::columns, column = cell % text_console::columns;
        const std::uint8_t foreground = cells[cell].attribute & 0x0F, background = cells[cell].attribute >> 4;
        const auto code = static_cast<unsigned char>(cells[cell].character);
        const bool has_glyph = code >= 0x20 && code < 0x7F && font.glyph(code);
        for (int y = row * font.height; y < (row + 1) * font.height; ++y)
            for (int x = column * cell_width; x < (column + 1) * cell_width; ++x) {
                const std::uint8_t pixel = image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
                const bool blank = !has_glyph || x - column * cell_width >= font.width;
                FUZZ_CHECK(pixel == background || (!blank && pixel == foreground),
                           "pixel %d at (%d, %d) in a cell of %02x", pixel, x, y, cells[cell].attribute);
            }
    }
}

bool same_font(const pictures::ConsoleFont& a, const pictures::ConsoleFont& b) {
    return a.width == b.width && a.height == b.height && a.row_bytes == b.row_bytes && a.glyphs == b.glyphs &&
           a.glyph_count == b.glyph_count && a.unicode == b.unicode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const pictures::ConsoleFont font = read_font(data + 1, size - 1, choice & 1);
    if (choice & 2) {
        const pictures::ConsoleFont other = read_font(data + 1, size - 1, !(choice & 1));
        FUZZ_CHECK(same_font(font, other), "the gzipped file reads as another font");
    }
    if (font.width == 0) return 0;
    check_font(font);
    check_screen(font);
    return 0;
}
