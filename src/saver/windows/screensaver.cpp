// The screensaver: advert as Windows runs a screensaver, the Windows backend's window taking
// the saver's role. A program over the backend, as advert's own main is.
#include "saver/windows/screensaver.h"

#include <windows.h>

#include "advert/advert.h"
#include "platform/platform.h"
#include "platform/win32/saver_arguments.h"
#include "platform/win32/window.h"

namespace saver::windows {

using platform::win32::parse_saver_arguments;
using platform::win32::SaverArguments;
namespace window = platform::win32::window;

int run_screensaver(const char* arguments) {
    const SaverArguments parsed = parse_saver_arguments(arguments);
    switch (parsed.mode) {
    case SaverArguments::Mode::run:
        window::set_role(window::Role::screensaver);
        return platform::run_program(advert::run);
    case SaverArguments::Mode::preview:
        window::set_role(window::Role::preview, parsed.window);
        return platform::run_program(advert::run);
    case SaverArguments::Mode::configure:
        MessageBoxW(reinterpret_cast<HWND>(parsed.window),
                    L"This screensaver has no settings: it shows the Corvisham advert until a key is pressed "
                    L"or the mouse is moved.",
                    L"Corvisham advert", MB_OK | MB_ICONINFORMATION);
        return 0;
    case SaverArguments::Mode::invalid:
        break;
    }
    MessageBoxW(nullptr, L"Unknown arguments. A screensaver takes /s (run), /p HWND (preview) or /c (settings).",
                L"Corvisham advert", MB_OK | MB_ICONERROR);
    return 2;
}

}  // namespace saver::windows
