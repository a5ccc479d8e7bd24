// The window's keyboard: SDL key presses as the PC BIOS queues them (scan << 8 | character).
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace platform::window {

// Called by the window's event loop for every key press that is not a window hotkey or
// Ctrl-Break. The BIOS word of a US keyboard for the physical key, with the character of the
// layout for letters; 0 when the key queues nothing (a modifier alone, an unknown key).
std::uint16_t bios_word_of_key(const SDL_Keysym& key);

}  // namespace platform::window
