// Messages that stay one readable line whatever the user typed.
#include "pictures/errors.h"

namespace pictures {
namespace {

constexpr std::size_t longest_shown = 60;

}  // namespace

std::string one_line(const std::string& message) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    line.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') line += "\\n";
        else if (c == '\t') line += "\\t";
        else if (byte < 0x20 || byte == 0x7F) line += {'\\', 'x', hex[byte >> 4], hex[byte & 0x0F]};
        else line += c;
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

}  // namespace pictures
