// The screensaver's arguments: one letter, and a window number for /p (required) and /c.
#include "platform/win32/saver_arguments.h"

namespace platform::win32 {
namespace {

bool space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

SaverArguments parse_saver_arguments(const char* arguments) {
    using Mode = SaverArguments::Mode;
    SaverArguments result;
    const char* p = arguments ? arguments : "";
    while (space(*p)) ++p;
    if (!*p) return result;  // a double-click on the file, or Windows' "Configure"
    if (*p != '/' && *p != '-') return {Mode::invalid, 0};
    ++p;
    const char letter = char(*p | 0x20);
    if (letter == 's')
        result.mode = Mode::run;
    else if (letter == 'p')
        result.mode = Mode::preview;
    else if (letter == 'c')
        result.mode = Mode::configure;
    else
        return {Mode::invalid, 0};
    ++p;
    if (*p == ':')
        ++p;
    else if (*p && !space(*p))
        return {Mode::invalid, 0};
    while (space(*p)) ++p;
    bool digits = false;
    std::uintptr_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const std::uintptr_t next = number * 10 + std::uintptr_t(*p - '0');
        if (next / 10 != number) return {Mode::invalid, 0};  // too long for a window number
        number = next;
        digits = true;
    }
    while (space(*p)) ++p;
    if (*p) return {Mode::invalid, 0};
    if (result.mode == Mode::run && digits) return {Mode::invalid, 0};
    if (result.mode == Mode::preview && (!digits || number == 0)) return {Mode::invalid, 0};
    result.window = number;
    return result;
}

}  // namespace platform::win32
