// tiletest: grows one plasma tile with the test rule in full view and waits for a key.
#pragma once

#include <cstdint>

namespace tiletest {

// The jitter amplitude of the test rule; set to 1 at the start of a run.
extern std::uint8_t roughness;

// The program's entry point: ends the process with exit code 0 (255 after a Ctrl-Break).
[[noreturn]] void run();

}  // namespace tiletest
