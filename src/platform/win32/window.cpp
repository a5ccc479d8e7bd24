// The window: frames drawn by StretchDIBits, keys from WM_KEYDOWN, fullscreen, the screensaver.
//
// The main thread alone runs this file. It sleeps on a waitable timer and the message queue
// at once, and just after each emulated retrace ends (presenter.h decides) shows the newest
// frame the program's thread handed over: the 320 x 200 canvas as an 8-bit DIB whose
// 256-entry colour table is the DAC's registers widened to 8 bits, stretched by GDI with
// nearest sampling (COLORONCOLOR) into the largest 4:3 rectangle of the client area, the rest
// black. The process is per-monitor DPI aware (the manifest), so Windows never stretches the
// window's pixels itself.
#include "platform/win32/window.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frame_format.h"
#include "platform/host/keymap.h"
#include "platform/host/picture_fit.h"
#include "platform/host/process.h"
#include "platform/pc/pc.h"
#include "platform/pc/retrace_clock.h"
#include "platform/win32/scan_codes.h"
#include "platform/win32/timer.h"

namespace platform::win32::window {
namespace {

constexpr wchar_t class_name[] = L"CorvishamAdvertWindow";
constexpr int mouse_slack = 4;  // dots the mouse may move before a screensaver ends
constexpr UINT refit_message = WM_APP + 1;  // lay the fullscreen window over its monitor again

struct Palette {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

struct WindowState {
    Role role = Role::program;
    HWND parent = nullptr;
    const char* program_name = "program";
    HWND window = nullptr;
    bool shown = false;
    bool fullscreen = false;
    WINDOWPLACEMENT placement{};     // where the window was before fullscreen
    int refits_left = 0;             // how often fullscreen may still be laid again
    bool current = false;            // on_screen is drawn and nothing has disturbed it since
    bool have_frame = false;         // on_screen holds a frame
    host::Frame on_screen;
    std::uint64_t drawn_content = 0;
    Palette palette{};
    bool mouse_seen = false;         // the screensaver's first mouse position is known
    POINT mouse_start{};
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
WindowState& state = *new WindowState;

// ---- Drawing ------------------------------------------------------------------------------

bool window_visible() { return state.shown && IsWindowVisible(state.window) && !IsIconic(state.window); }

// Draws on_screen into dc: the picture in its 4:3 rectangle, the bars around it black; all
// black before the first frame.
void draw(HDC dc) {
    RECT client;
    GetClientRect(state.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    const HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    if (!state.have_frame) {
        FillRect(dc, &client, black);
        return;
    }
    const host::PictureRect picture = host::fit_picture(width, height);
    const RECT bars[4] = {
        {0, 0, width, picture.y},
        {0, picture.y + picture.height, width, height},
        {0, picture.y, picture.x, picture.y + picture.height},
        {picture.x + picture.width, picture.y, width, picture.y + picture.height},
    };
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
    Rgb8 wide[256];
    widen_registers(state.on_screen.registers, wide);
    for (int i = 0; i < 256; ++i) state.palette.colours[i] = RGBQUAD{wide[i].blue, wide[i].green, wide[i].red, 0};
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, picture.x, picture.y, picture.width, picture.height, 0, 0, frame_width, frame_height,
                  state.on_screen.canvas, reinterpret_cast<const BITMAPINFO*>(&state.palette), DIB_RGB_COLORS,
                  SRCCOPY);
}

void draw_now() {
    const HDC dc = GetDC(state.window);
    if (!dc) return;
    draw(dc);
    ReleaseDC(state.window, dc);
    GdiFlush();
}

// Shows emulated frame `frame`: the newest offer, once the one promised for it is in or the
// presenter's patience is out.
void present_frame(std::int64_t frame) {
    using presenter::Action;
    const presenter::Offer newest = process::newest_offer();
    const presenter::Screen screen{window_visible() || state.role != Role::program,
                                   state.current, state.drawn_content};
    const std::int64_t give_up = process::now_ns() + presenter::wait_patience_ns;
    const Action action = process::decide_presentation(frame, newest, screen, give_up);
    if (action == Action::hide) {
        // The screensaver stays black over the screen while the program is in text mode.
        if (state.role != Role::program && state.have_frame && !newest.graphics) {
            state.have_frame = false;
            state.current = false;
            draw_now();
        }
        return;
    }
    if (action == Action::keep) return;
    state.drawn_content = process::copy_newest_frame(state.on_screen);
    state.have_frame = true;
    draw_now();
    state.current = true;
}

// ---- The window ---------------------------------------------------------------------------

// The monitor the window is on, in screen coordinates.
RECT monitor_area() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(state.window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcMonitor;
}

void cover_monitor() {
    const RECT area = monitor_area();
    SetWindowPos(state.window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

// While fullscreen, a move or resize by someone else (a window manager replaying an older
// request, as under Wine) is undone, a few times at most so as never to fight for good: the
// window keeps covering its monitor.
void keep_covering(const WINDOWPOS& position) {
    if (!state.fullscreen || IsIconic(state.window) || ((position.flags & SWP_NOSIZE) && (position.flags & SWP_NOMOVE)))
        return;
    const RECT area = monitor_area();
    if (position.x != area.left || position.y != area.top || position.cx != area.right - area.left ||
        position.cy != area.bottom - area.top) {
        if (state.refits_left-- > 0) PostMessageW(state.window, refit_message, 0, 0);
    }
}

void set_fullscreen(bool on) {
    if (state.role != Role::program || on == state.fullscreen) return;
    if (on) {
        state.placement.length = sizeof state.placement;
        GetWindowPlacement(state.window, &state.placement);
        SetWindowLongPtrW(state.window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        state.fullscreen = true;
        state.refits_left = 3;
        cover_monitor();
    } else {
        state.fullscreen = false;
        SetWindowLongPtrW(state.window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetWindowPlacement(state.window, &state.placement);
        SetWindowPos(state.window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    state.current = false;
}

// Shows the window in graphics mode and hides it in text mode, as the newest offer says.
void follow_mode() {
    if (state.role != Role::program) return;
    const bool graphics = process::newest_offer().graphics;
    if (graphics == state.shown) return;
    if (graphics) {
        ShowWindow(state.window, SW_SHOW);
        SetForegroundWindow(state.window);
    } else {
        ShowWindow(state.window, SW_HIDE);
    }
    state.shown = graphics;
    state.current = false;
}

bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }
bool toggled(int key) { return (GetKeyState(key) & 1) != 0; }

// A key pressed in the program's window: a hotkey, Ctrl-Break, or a BIOS word for the program.
void handle_key(WPARAM virtual_key, LPARAM details) {
    const bool repeat = (details & (1 << 30)) != 0;
    const bool alt = (details & (1 << 29)) != 0 || held(VK_MENU);
    const bool ctrl = held(VK_CONTROL);
    if ((alt && virtual_key == VK_RETURN) || virtual_key == VK_F11) {
        if (!repeat) set_fullscreen(!state.fullscreen);
        return;
    }
    // Ctrl+Pause arrives as VK_CANCEL; Ctrl+Scroll Lock is the PC's other Ctrl-Break.
    if (virtual_key == VK_CANCEL || (ctrl && (virtual_key == VK_PAUSE || virtual_key == VK_SCROLL))) {
        if (!repeat) {
            pc::push_ctrl_break();
            process::notify_input();
        }
        return;
    }
    const std::uint8_t scan_code = std::uint8_t(details >> 16);
    const bool extended = (details & (1 << 24)) != 0;
    const host::KeyModifiers modifiers{held(VK_SHIFT), ctrl, alt, toggled(VK_CAPITAL), toggled(VK_NUMLOCK)};
    // The letter keys' virtual keys follow the layout: 'A'..'Z' for the letter printed there.
    const char letter = (virtual_key >= 'A' && virtual_key <= 'Z') ? char(virtual_key - 'A' + 'a') : 0;
    if (std::uint16_t word = host::bios_word_of_key(usage_of_scan_code(scan_code, extended), modifiers, letter)) {
        pc::push_key(word);
        process::notify_input();
    }
}

// Whether a mouse position ends the screensaver: more than a few dots from where it was first.
bool mouse_moved_away(LPARAM position) {
    const POINT at{short(LOWORD(position)), short(HIWORD(position))};
    if (!state.mouse_seen) {
        state.mouse_seen = true;
        state.mouse_start = at;
        return false;
    }
    return std::abs(at.x - state.mouse_start.x) > mouse_slack || std::abs(at.y - state.mouse_start.y) > mouse_slack;
}

LRESULT screensaver_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_CLOSE:
        process::end_process(0);
    case WM_MOUSEMOVE:
        if (mouse_moved_away(l)) process::end_process(0);
        return 0;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((w & 0xFFF0) == SC_SCREENSAVE || (w & 0xFFF0) == SC_MONITORPOWER) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        if (state.window) draw(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every dot
    case WM_SIZE:
        state.current = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        // A preview's parent went away (the settings dialog closed): so does the preview.
        process::end_process(0);
    default:
        break;
    }
    if (state.role == Role::screensaver) return screensaver_message(window, message, w, l);
    if (state.role == Role::preview) return DefWindowProcW(window, message, w, l);
    switch (message) {
    case WM_CLOSE:
        process::end_process(255);
    case WM_KEYDOWN:
        handle_key(w, l);
        return 0;
    case WM_SYSKEYDOWN:
        if (w == VK_F4) break;  // Alt+F4: closing, by the system's own menu command
        handle_key(w, l);
        return 0;
    case WM_SYSCHAR:
    case WM_CHAR:
        return 0;  // keys are taken at WM_KEYDOWN; the system's beep and menu are left out
    case WM_SYSKEYUP:
        if (w == VK_MENU || w == VK_F10) return 0;  // no menu mode after Alt or F10
        break;
    case WM_SETCURSOR:
        if (state.fullscreen && LOWORD(l) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        RECT frame{0, 0, host::unit_picture_width, host::unit_picture_height};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(l);
        limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        keep_covering(*reinterpret_cast<const WINDOWPOS*>(l));
        break;
    case refit_message:
        if (state.fullscreen) cover_monitor();
        return 0;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

// Handles every message waiting.
void pump_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Handles messages until the clock reads deadline_ns.
void serve_until(std::int64_t deadline_ns) {
    for (;;) {
        pump_messages();
        const std::int64_t left = deadline_ns - process::now_ns();
        if (left <= 0) return;
        const HANDLE tick = timer::arm_thread_timer(left);
        if (tick)
            MsgWaitForMultipleObjectsEx(1, &tick, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        else
            MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(left / 1'000'000 + 1), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void say(const char* format, const char* detail) {
    char line[512];
    std::snprintf(line, sizeof line, format, state.program_name, detail);
    if (GetStdHandle(STD_ERROR_HANDLE) && GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN) {
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    } else {
        MessageBoxA(nullptr, line, state.program_name, MB_OK | MB_ICONERROR);
    }
}

// The window's first client size: the whole multiple of 320 x 240 the Linux window opens at.
SIZE first_client_size() {
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int scale = host::default_window_scale(work.right - work.left, work.bottom - work.top);
    return SIZE{host::unit_picture_width * scale, host::unit_picture_height * scale};
}

}  // namespace

void set_role(Role role, std::uintptr_t parent) {
    state.role = role;
    state.parent = reinterpret_cast<HWND>(parent);
}

bool open(const char* program_name) {
    state.program_name = program_name;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = on_message;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class)) {
        say("%s: cannot open a window: %s", "the window class is refused");
        return false;
    }
    state.palette.header.biSize = sizeof state.palette.header;
    state.palette.header.biWidth = frame_width;
    state.palette.header.biHeight = -frame_height;  // top row first
    state.palette.header.biPlanes = 1;
    state.palette.header.biBitCount = 8;
    state.palette.header.biCompression = BI_RGB;
    state.palette.header.biClrUsed = 256;

    wchar_t title[64];
    if (!MultiByteToWideChar(CP_ACP, 0, program_name, -1, title, 64)) title[0] = 0;
    if (state.role == Role::preview) {
        if (!IsWindow(state.parent)) {
            say("%s: cannot show the preview: %s", "the window given is no window");
            return false;
        }
        RECT area;
        GetClientRect(state.parent, &area);
        state.window = CreateWindowExW(0, class_name, title, WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
                                       state.parent, nullptr, instance, nullptr);
    } else if (state.role == Role::screensaver) {
        // One window over all the monitors together.
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        state.window = CreateWindowExW(WS_EX_TOPMOST, class_name, title, WS_POPUP | WS_VISIBLE, x, y, width, height,
                                       nullptr, nullptr, instance, nullptr);
    } else {
        const SIZE client = first_client_size();
        RECT frame{0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        state.window = CreateWindowExW(0, class_name, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                       frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                       instance, nullptr);
    }
    if (!state.window) {
        say("%s: cannot open a window: %s", "CreateWindowEx failed");
        return false;
    }
    state.shown = state.role != Role::program;
    if (state.role == Role::screensaver) SetForegroundWindow(state.window);
    return true;
}

void run() {
    std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    for (;;) {
        serve_until(process::origin_ns() + presenter::present_at_ns(frame));
        follow_mode();
        present_frame(frame);
        frame = presenter::next_frame_to_present(frame, process::emulated_ns());
    }
}

void close() {
    // Windows takes the window away with the process; a fullscreen window's mode was never
    // changed, so there is nothing to give back.
}

}  // namespace platform::win32::window
