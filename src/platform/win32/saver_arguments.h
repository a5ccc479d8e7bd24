// The screensaver's command line, as Windows gives it: /s to run, /p HWND to preview in a
// window, /c to configure (optionally /c:HWND, the settings dialog's owner). Either slash or
// a dash, either case, the number after a space or a colon; nothing at all is /c.
#pragma once

#include <cstdint>

namespace platform::win32 {

struct SaverArguments {
    enum class Mode : std::uint8_t { run, preview, configure, invalid } mode = Mode::configure;
    std::uintptr_t window = 0;  // /p's parent, /c's owner (0: none given)
};

// Called by the screensaver's main on the command line without the program's own name.
SaverArguments parse_saver_arguments(const char* arguments);

}  // namespace platform::win32
