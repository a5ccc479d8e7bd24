// Build tool: the page's tables from the C++ ones, as an ES module (page_tables.js).
//
// Usage: make_page_tables OUTPUT
// Writes usageOfCode, each KeyboardEvent.code the page passes on with its USB usage
// (page_keys.h, from the shared key map's numbers); the video modes' numbers, the graphics
// frame's size, its bytes and the DAC's, and the DAC's 64 levels in 8 bits (platform.h,
// frame_format.h); the crt look's shader and its line threshold (look.h); and boardName and
// telephone as the lettering strips spell them, for the picture's text alternative. So the
// page repeats none of these numbers or names.
#include <cstdio>
#include <exception>
#include <string>

#include "common/phone.h"
#include "files/output_file.h"
#include "lettering/strips.h"
#include "platform/frame_format.h"
#include "platform/look/look.h"
#include "platform/platform.h"
#include "platform/web/page_keys.h"

namespace {

std::string key_table() {
    std::string out;
    for (const platform::web::PageKey& key : platform::web::page_keys())
        out += "  " + key.code + ": " + std::to_string(key.usage) + ",\n";
    return out;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A JavaScript string literal of text, one source line per line of it.
std::string string_literal(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\n') out += "\\n' +\n  '";
        else if (c == '\'' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "'";
}

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string levels_8bit() {
    std::string out;
    for (int level = 0; level < 64; ++level)
        out += (level % 16 ? ", " : level ? ",\n  " : "  ") + std::to_string(platform::expand_6_to_8(std::uint8_t(level)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_tables OUTPUT\n");
        return 2;
    }
    const std::string telephone = std::string(common::phone_area_code) + "-" + common::phone_exchange + "-" +
                                  common::phone_line;
    const std::string text =
        "// Made at build time by make_page_tables from the key map, the seam's video facts, the\n"
        "// telephone number and the lettering strips: edit those, not this.\n\n"
        "// KeyboardEvent.code to the key's USB usage, which the shared key map is keyed by.\n"
        "export const usageOfCode = {\n" + key_table() + "};\n\n"
        "// The two video modes the programs set: the graphics screen and the text screen.\n"
        "export const graphicsMode = " + std::to_string(platform::graphics_mode) + ";\n"
        "export const textMode = " + std::to_string(platform::text_mode) + ";\n\n"
        "// The graphics screen: its size, the canvas's bytes, and the DAC's (3 for each of 256).\n"
        "export const frameWidth = " + std::to_string(platform::frame_width) + ";\n"
        "export const frameHeight = " + std::to_string(platform::frame_height) + ";\n"
        "export const frameBytes = " + std::to_string(platform::frame_bytes) + ";\n"
        "export const registerBytes = " + std::to_string(3 * 256) + ";\n\n"
        "// The DAC's 6-bit levels as the VGA shows them in 8 bits.\n"
        "export const levels8 = new Uint8Array([\n" + levels_8bit() + ",\n]);\n\n"
        "// The crt look's fragment shader, made from its parameter table, and the fewest device\n"
        "// pixels one of its lines may take (400 lines, else 200, else the sharp look).\n"
        "export const crtShader = " + string_literal(platform::look::crt_fragment_shader()) + ";\n"
        "export const crtMinLinePixels = " + number(platform::look::crt_parameters.min_line_pixels) + ";\n\n"
        "// The board's name and telephone number as the strips spell them.\n"
        "export const boardName = " + quoted(lettering::right_strip_text) + ";\n"
        "export const telephone = " + quoted(telephone) + ";\n";
    try {
        files::OutputFile output(argv[1]);
        std::fwrite(text.data(), 1, text.size(), output.open());
        output.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_page_tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
