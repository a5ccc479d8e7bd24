// preview-host: the screensaver's preview, shown in a window of this same process.
//
// Windows' screensaver settings show the preview by starting advert.scr /p HWND with a window
// of their own; Wine cannot draw into another process's window, so the tests make the parent
// here, a 320 x 240 client area titled "preview host", and run the screensaver's /p in it.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "saver/windows/screensaver.h"

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = L"PreviewHost";
    if (!RegisterClassExW(&window_class)) return 3;
    RECT frame{0, 0, 320, 240};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND parent = CreateWindowExW(0, L"PreviewHost", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!parent) return 3;
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, "/p %llu",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(parent)));
    return saver::windows::run_screensaver(arguments);
}
