// Messages that stay one readable line whatever the user typed.
#include "files/errors.h"

#include <cstdint>

namespace files {
namespace {

constexpr std::size_t longest_shown = 60;

// The length of the well-formed UTF-8 sequence at text[at], with its code point, or 0.
std::size_t utf8_sequence(const std::string& text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Code points that move or hide text on a terminal: C1 controls, the bidirectional marks,
// embeddings, overrides and isolates, the line and paragraph separators, the BOM.
bool hides_text(std::uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029 || code == 0xFEFF;
}

}  // namespace

std::string one_line(const std::string& message) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    line.reserve(message.size());
    for (std::size_t at = 0; at < message.size();) {
        const char c = message[at];
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(message, at, code);
        if (c == '\n') line += "\\n";
        else if (c == '\t') line += "\\t";
        else if (length == 0 || byte < 0x20 || byte == 0x7F) line += {'\\', 'x', hex[byte >> 4], hex[byte & 0x0F]};
        else if (hides_text(code)) line += {'\\', 'u', hex[code >> 12], hex[(code >> 8) & 0x0F], hex[(code >> 4) & 0x0F], hex[code & 0x0F]};
        else line.append(message, at, length);
        at += length == 0 ? 1 : length;
    }
    return line;
}

std::string shown(const std::string& text) {
    if (text.size() <= longest_shown) return one_line(text);
    // The cuts move off UTF-8 continuation bytes so that no character is split.
    auto continuation = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    std::size_t head = longest_shown / 2 - 2, tail = text.size() - head;
    while (head > 0 && continuation(head)) --head;
    while (tail < text.size() && continuation(tail)) ++tail;
    return one_line(text.substr(0, head)) + "..." + one_line(text.substr(tail)) + " (" + std::to_string(text.size()) +
           " bytes)";
}

}  // namespace files
