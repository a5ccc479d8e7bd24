// Strict parsing of HH:MM:SS.CC and the local time of day.
#include "time_of_day.h"

#include <cstdio>

#include "errors.h"
#include "platform/local_time.h"

namespace capture {
namespace {

// Compares with the character range directly, so the locale has no say and a negative char is
// simply no digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

platform::TimeOfDay parse_time_of_day(const std::string& text) {
    if (text == "now") return platform::local_time_of_day();

    const std::string expected = "--time: expected HH:MM:SS.CC (such as 12:34:56.78) or now, got '" + shown(text) + "'";
    // Positions 2, 5 and 8 hold the separators, the others two digits per field.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') throw UsageError(expected);
    int field[4];
    // Field i starts at 3i (0, 3, 6, 9), so the size check above must come first. In "12:34:56.78"
    // the last turn reads '7' and '8' and stores 78.
    for (int i = 0; i < 4; ++i) {
        const char high = text[std::size_t(i * 3)], low = text[std::size_t(i * 3 + 1)];
        if (!is_digit(high) || !is_digit(low)) throw UsageError(expected);
        field[i] = (high - '0') * 10 + (low - '0');
    }
    // Hundredths need no such check: two digits cannot pass 99.
    if (field[0] > 23) throw UsageError("--time: hours must be 00..23, got '" + shown(text) + "'");
    if (field[1] > 59) throw UsageError("--time: minutes must be 00..59, got '" + shown(text) + "'");
    if (field[2] > 59) throw UsageError("--time: seconds must be 00..59, got '" + shown(text) + "'");
    return {std::uint8_t(field[0]), std::uint8_t(field[1]), std::uint8_t(field[2]), std::uint8_t(field[3])};
}

std::string format_time_of_day(platform::TimeOfDay time) {
    // Room for more than the usual 11 characters: four fields of three digits, three separators
    // and the terminator still come to 16.
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", unsigned(time.hours), unsigned(time.minutes),
                  unsigned(time.seconds), unsigned(time.hundredths));
    return text;
}

}  // namespace capture
