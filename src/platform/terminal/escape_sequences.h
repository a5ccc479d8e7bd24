// The escape sequences the text console and the terminal video write, each named once, and
// the pieces by which the terminal's answers are read.
//
// Fixed sequences are data; those made of others are joined from the named pieces at compile
// time; those that carry numbers (a cursor position, colours, a palette entry) are written by
// one small function each. They are ECMA-48's and xterm's: CSI is ESC [, OSC is ESC ], and
// every string this program sends ends with ST (ESC \); answers may end one with BEL instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/frame_format.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal::escape {

// The bytes that begin and end sequences.
inline constexpr char esc = '\x1b';
inline constexpr char bel = '\x07';
inline constexpr std::string_view csi = "\x1b[";
inline constexpr std::string_view string_terminator = "\x1b\\";  // ST
// Whether the byte after an ESC begins a string, ended by ST or BEL: OSC, DCS, SOS, PM, APC.
constexpr bool begins_string(unsigned char byte) {
    return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

// ---- Fixed sequences ------------------------------------------------------------------------

inline constexpr std::string_view alternate_screen_on = "\x1b[?1049h";   // the normal screen kept
inline constexpr std::string_view alternate_screen_off = "\x1b[?1049l";  // the normal screen back
inline constexpr std::string_view cursor_hidden = "\x1b[?25l";
inline constexpr std::string_view cursor_shown = "\x1b[?25h";
inline constexpr std::string_view cursor_home = "\x1b[H";
inline constexpr std::string_view erase_screen = "\x1b[2J";       // ED 2, in the current background
inline constexpr std::string_view default_colours = "\x1b[0m";    // SGR 0
inline constexpr std::string_view attributes_request = "\x1b[c";  // DA1, answered CSI ? ... c
// OSC 4: then index;colour pairs with ';' between them (palette_pair, palette_query), and ST.
inline constexpr std::string_view palette_set_start = "\x1b]4;";
// OSC 104: then ;index for each entry put back to the terminal's own (none: every entry), and ST.
inline constexpr std::string_view palette_reset_start = "\x1b]104";
inline constexpr std::string_view palette_reset_all = "\x1b]104\x1b\\";
// A colour in an OSC 4, set or answered: rgb: and its channels in hexadecimal, '/' between.
inline constexpr std::string_view colour_spec_start = "rgb:";
// The start of DA1's answer.
inline constexpr std::string_view attributes_answer_start = "\x1b[?";

// ---- Joined sequences -----------------------------------------------------------------------

// The named parts, one after the other, as one sequence made at compile time.
template <const std::string_view&... parts>
struct Joined {
    static constexpr auto bytes = [] {
        std::array<char, (parts.size() + ...)> joined{};
        std::size_t at = 0;
        ((parts.copy(joined.data() + at, parts.size()), at += parts.size()), ...);
        return joined;
    }();
    static constexpr std::string_view text{bytes.data(), bytes.size()};
};
template <const std::string_view&... parts>
inline constexpr std::string_view join = Joined<parts...>::text;

// Default colours and the screen erased in them, for a picture drawn anew.
inline constexpr std::string_view clear_picture = join<default_colours, erase_screen>;
// Graphics on: the alternate screen, the cursor hidden, cleared.
inline constexpr std::string_view enter_graphics = join<alternate_screen_on, cursor_hidden, clear_picture>;
// Graphics off (after the colours and the palette): the screen erased (where no alternate
// screen is kept, GNU screen's by default, the picture would stay), the normal screen back
// with its cursor, and the cursor shown.
inline constexpr std::string_view leave_graphics = join<cursor_home, erase_screen, alternate_screen_off,
                                                        cursor_shown>;
// After each frame: the cursor home, which also makes xterm repaint the cells whose palette
// entries changed (it repaints only when output follows a palette change), then DA1, the
// frame's acknowledgement, which every terminal tried answers (not all answer CSI 5 n).
inline constexpr std::string_view frame_end = join<cursor_home, attributes_request>;
// The console's clearing: home, then the screen erased; the scrollback above stays.
inline constexpr std::string_view clear_text_screen = join<cursor_home, erase_screen>;
// The console's last words: default colours and the cursor shown, for the shell's prompt.
inline constexpr std::string_view text_screen_restored = join<default_colours, cursor_shown>;

// ---- Sequences with numbers -----------------------------------------------------------------

// CSI row ; column H, both 0-based here: the cursor to (row, column); the column is left out
// where it is the first.
inline void put_cursor_position(int row, int column, OutputBuffer& out) {
    out.put(csi);
    out.put_decimal(unsigned(row + 1));
    if (column > 0) {
        out.put(';');
        out.put_decimal(unsigned(column + 1));
    }
    out.put('H');
}

// CSI n C: the cursor count columns right (at least 1); the count is left out where it is 1.
inline void put_cursor_forward(int count, OutputBuffer& out) {
    out.put(csi);
    if (count > 1) out.put_decimal(unsigned(count));
    out.put('C');
}

// CSI n m with one SGR parameter (the console's colours: 30..37 and 90..97 its foregrounds).
inline void put_sgr(unsigned parameter, OutputBuffer& out) {
    out.put(csi);
    out.put_decimal(parameter);
    out.put('m');
}

// One colour's SGR parameters after 38 (foreground) or 48 (background): 5;n, an entry of the
// 256-colour palette, or with truecolour 2;r;g;b, colour being 0xRRGGBB.
inline void put_colour_parameters(bool truecolour, std::uint32_t colour, OutputBuffer& out) {
    if (!truecolour) {
        out.put(";5;");
        out.put_decimal(colour);
        return;
    }
    out.put(";2;");
    out.put_decimal(colour >> 16);
    out.put(';');
    out.put_decimal((colour >> 8) & 0xFF);
    out.put(';');
    out.put_decimal(colour & 0xFF);
}

// CSI 38;...;48;... m: the foreground and the background in one sequence; -1 leaves either
// out (not both).
inline void put_colours(bool truecolour, std::int64_t foreground, std::int64_t background, OutputBuffer& out) {
    out.put(csi);
    if (foreground >= 0) {
        out.put("38");
        put_colour_parameters(truecolour, std::uint32_t(foreground), out);
        if (background >= 0) out.put(';');
    }
    if (background >= 0) {
        out.put("48");
        put_colour_parameters(truecolour, std::uint32_t(background), out);
    }
    out.put('m');
}

// Two lower-case hexadecimal digits.
inline void put_hex_byte(std::uint8_t value, OutputBuffer& out) {
    constexpr char digits[] = "0123456789abcdef";
    out.put(digits[value >> 4]);
    out.put(digits[value & 15]);
}

// One pair of an OSC 4 that sets an entry: index;rgb:rr/gg/bb.
inline void put_palette_pair(int index, Rgb8 colour, OutputBuffer& out) {
    out.put_decimal(unsigned(index));
    out.put(';');
    out.put(colour_spec_start);
    put_hex_byte(colour.red, out);
    out.put('/');
    put_hex_byte(colour.green, out);
    out.put('/');
    put_hex_byte(colour.blue, out);
}

// OSC 4 ; index ; ? ST: asks for an entry's colour, answered OSC 4 ; index ; rgb:... and BEL
// or ST.
inline void put_palette_query(int index, OutputBuffer& out) {
    out.put(palette_set_start);
    out.put_decimal(unsigned(index));
    out.put(";?");
    out.put(string_terminator);
}

// OSC 104 ; index ; ... ST: the count entries listed put back to the terminal's own.
inline void put_listed_palette_reset(const std::uint8_t* indices, int count, OutputBuffer& out) {
    out.put(palette_reset_start);
    for (int i = 0; i < count; ++i) {
        out.put(';');
        out.put_decimal(indices[i]);
    }
    out.put(string_terminator);
}

// ---- Where output was cut --------------------------------------------------------------------

// What a terminal's parser is in after bytes that stopped part way: nothing open (text), an
// escape or control sequence under way, or a string (OSC, DCS, APC, PM, SOS) waiting for its
// terminator. A sequence under way is cancelled by the ESC that begins whatever comes next; a
// string takes everything up to an ST, so only a cut string needs one.
enum class Open : std::uint8_t { nothing, escape, control, string };

// What is open after bytes, given what was open before them.
constexpr Open open_after(Open before, std::string_view bytes) {
    std::size_t at = 0;
    Open open = before;
    // An ESC begins anew whatever was open: only the bytes from the last one matter.
    const std::size_t last_esc = bytes.rfind(esc);
    if (last_esc != std::string_view::npos) {
        open = Open::escape;
        at = last_esc + 1;
    } else if (open == Open::nothing) {
        return open;
    }
    for (; at < bytes.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        switch (open) {
        case Open::nothing:
            return open;  // no ESC follows
        case Open::escape:
            if (byte == '[') open = Open::control;
            else if (begins_string(byte)) open = Open::string;
            else open = Open::nothing;
            break;
        case Open::control:
            if (byte >= 0x40 && byte <= 0x7E) open = Open::nothing;
            break;
        case Open::string:
            if (byte == static_cast<unsigned char>(bel)) open = Open::nothing;
            break;
        }
    }
    return open;
}

}  // namespace platform::terminal::escape
