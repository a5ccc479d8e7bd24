// A console font in the Linux PSF format (versions 1 and 2, optionally gzipped), for drawing
// the text screen.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pictures {

// The VGA's 8 x 16 glyphs as Debian's console-setup-linux package ships them.
constexpr const char* default_console_font = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

struct ConsoleFont {
    int width = 0;   // pixels; each glyph row takes (width + 7) / 8 bytes, leftmost pixel in bit 7
    int height = 0;
    int row_bytes = 0;
    std::vector<std::uint8_t> glyphs;                    // glyph after glyph
    std::size_t glyph_count = 0;
    std::unordered_map<std::uint32_t, std::size_t> unicode;  // code point -> glyph; empty: glyph = code

    // The glyph that shows code point code, or nullptr when the font has none.
    const std::uint8_t* glyph(std::uint32_t code) const;
};

// Called before the closing screen is drawn. Reads path (gzipped or not). Throws FileError
// naming the file, and with name_package the Debian package that provides the default font
// (not when the user named the font).
ConsoleFont load_console_font(const std::string& path, bool name_package = true);

}  // namespace pictures
