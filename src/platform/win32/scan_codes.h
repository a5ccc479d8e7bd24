// Windows' keyboard scan codes (set 1, as WM_KEYDOWN's lParam carries them, with its
// extended-key bit) as the USB usages that host/keymap.h takes.
#pragma once

#include <cstdint>

namespace platform::win32 {

// The key's USB HID usage (keyboard page 0x07), or 0 for a key the PC's keyboard map does not
// know (modifiers, Print Screen, the Windows and menu keys, unknown codes).
std::uint16_t usage_of_scan_code(std::uint8_t scan_code, bool extended);

}  // namespace platform::win32
