// PSF1 and PSF2 console fonts with their Unicode tables, read through zlib.
//
// PSF1: magic 36 04, a mode byte (1: 512 glyphs, 2 or 4: a Unicode table follows) and the
// glyph height; glyphs are 8 pixels wide. Its table lists per glyph 16-bit little-endian code
// points up to FFFF, with FFFE opening sequences of combining characters.
// PSF2: magic 72 b5 4a 86, then 32-bit little-endian version, header size, flags (1: a table
// follows), glyph count, bytes per glyph, height, width. Its table holds UTF-8 per glyph up
// to byte FF, with FE opening sequences.
#include "pictures/console_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "files/errors.h"

namespace pictures {
namespace {

// The largest PSF font worth reading: 512 glyphs of 32 x 32 with a Unicode table take about
// 80 KB, so a file (or its unzipped contents) larger than this is no console font.
constexpr std::size_t largest_font_bytes = 1 << 20;

std::vector<std::uint8_t> read_whole_file(const std::string& path, bool name_package) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        const int error = errno;
        throw files::FileError("cannot read the console font " + files::shown(path) + ": " + (error ? std::strerror(error) : "cannot open it") +
                           (name_package ? " (install the Debian package console-setup-linux, or give --font FILE)" : ""));
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[16384];
    int count = 0;
    while (data.size() <= largest_font_bytes && (count = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + count);
    const bool failed = count < 0;
    gzclose(file);
    if (data.size() > largest_font_bytes)
        throw files::FileError("cannot read the console font " + files::shown(path) + ": larger than " +
                           std::to_string(largest_font_bytes >> 20) + " MiB, so not a console font");
    if (failed || data.empty())
        throw files::FileError("cannot read the console font " + files::shown(path) + ": not a readable font file");
    return data;
}

std::uint32_t little_endian_32(const std::vector<std::uint8_t>& data, std::size_t at) {
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
           std::uint32_t(data[at + 3]) << 24;
}

// One UTF-8 sequence from data at position at; false at a byte that starts none.
bool read_utf8(const std::vector<std::uint8_t>& data, std::size_t& at, std::uint32_t& code) {
    const std::uint8_t lead = data[at];
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + std::size_t(extra) >= data.size()) return false;
    code = extra == 0 ? lead : std::uint32_t(lead & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) code = code << 6 | (data[at + std::size_t(i)] & 0x3Fu);
    at += std::size_t(extra) + 1;
    return true;
}

void read_psf1(const std::vector<std::uint8_t>& data, ConsoleFont& font) {
    const std::uint8_t mode = data[2];
    font.width = 8;
    font.height = data[3];
    font.row_bytes = 1;
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    std::size_t at = 4;
    const std::size_t glyph_bytes = std::size_t(font.height);
    if (font.height == 0 || data.size() < at + font.glyph_count * glyph_bytes) throw files::FileError("truncated");
    font.glyphs.assign(data.begin() + long(at), data.begin() + long(at + font.glyph_count * glyph_bytes));
    at += font.glyph_count * glyph_bytes;
    if (!(mode & 0x06)) return;
    for (std::size_t glyph = 0; glyph < font.glyph_count && at + 1 < data.size(); ++glyph) {
        bool in_sequence = false;
        for (; at + 1 < data.size(); at += 2) {
            const std::uint32_t code = data[at] | std::uint32_t(data[at + 1]) << 8;
            if (code == 0xFFFF) break;
            if (code == 0xFFFE) in_sequence = true;
            else if (!in_sequence) font.unicode.emplace(code, glyph);
        }
        at += 2;
    }
}

void read_psf2(const std::vector<std::uint8_t>& data, ConsoleFont& font) {
    if (data.size() < 32) throw files::FileError("truncated");
    const std::uint32_t header_size = little_endian_32(data, 8), flags = little_endian_32(data, 12);
    font.glyph_count = little_endian_32(data, 16);
    const std::uint32_t glyph_bytes = little_endian_32(data, 20);
    font.height = int(little_endian_32(data, 24));
    font.width = int(little_endian_32(data, 28));
    font.row_bytes = (font.width + 7) / 8;
    if (font.width <= 0 || font.width > 32 || font.height <= 0 || font.height > 64 ||
        glyph_bytes != std::uint32_t(font.row_bytes * font.height) || font.glyph_count > 65536 ||
        data.size() < header_size + font.glyph_count * glyph_bytes)
        throw files::FileError("truncated");
    std::size_t at = header_size;
    font.glyphs.assign(data.begin() + long(at), data.begin() + long(at + font.glyph_count * glyph_bytes));
    at += font.glyph_count * glyph_bytes;
    if (!(flags & 1)) return;
    for (std::size_t glyph = 0; glyph < font.glyph_count && at < data.size(); ++glyph) {
        bool in_sequence = false;
        while (at < data.size() && data[at] != 0xFF) {
            std::uint32_t code = 0;
            if (data[at] == 0xFE) {
                in_sequence = true;
                ++at;
            } else if (!read_utf8(data, at, code)) {
                ++at;
            } else if (!in_sequence) {
                font.unicode.emplace(code, glyph);
            }
        }
        ++at;
    }
}

}  // namespace

const std::uint8_t* ConsoleFont::glyph(std::uint32_t code) const {
    std::size_t index = code;
    if (!unicode.empty()) {
        const auto found = unicode.find(code);
        if (found == unicode.end()) return nullptr;
        index = found->second;
    }
    if (index >= glyph_count) return nullptr;
    return &glyphs[index * std::size_t(row_bytes * height)];
}

ConsoleFont load_console_font(const std::string& path, bool name_package) {
    errno = 0;
    const std::vector<std::uint8_t> data = read_whole_file(path, name_package);
    ConsoleFont font;
    try {
        if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
            read_psf1(data, font);
        else if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
            read_psf2(data, font);
        else
            throw files::FileError("not a PSF font");
    } catch (const files::FileError& error) {
        throw files::FileError("cannot read the console font " + files::shown(path) + ": " + error.what());
    }
    return font;
}

}  // namespace pictures
