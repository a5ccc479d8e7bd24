// The BIOS tick count on DOS: timer interrupts since midnight, 18.2 a second, at 0040:006C.
#pragma once

#include <cstdint>

namespace platform::dos {

// Read through GS, which nothing else uses.
inline std::uint32_t bios_tick_count() {
    std::uint32_t ticks;
    asm volatile("pushw $0x40; popw %%gs; movl %%gs:0x6C, %0" : "=r"(ticks));
    return ticks;
}

}  // namespace platform::dos
