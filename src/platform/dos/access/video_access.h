// Video memory and the DAC on DOS: segment A000 through FS, the DAC through its own ports.
//
// VGA facts used here: in mode 0x13 the canvas is the 64 KB at A000:0000, one byte a pixel.
// The DAC takes a register index at 0x3C8 (for writing) or 0x3C7 (for reading), then three
// accesses of 0x3C9: red, green, blue, 6 bits each.
//
// FS holds A000 for the whole run: the start-up code loads it, nothing the compiler emits
// touches it, and the backend loads it again after every BIOS call. Each accessor is one
// volatile asm statement, so the compiler keeps them in program order among themselves
// without a memory clobber, and ordinary data stays in registers around them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace dos {

inline void write_port(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
inline std::uint8_t read_port(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

constexpr std::uint16_t canvas_segment = 0xA000;
constexpr std::uint16_t dac_read_index = 0x3C7;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;

}  // namespace dos

inline void write_video_byte(std::uint16_t offset, std::uint8_t value) {
    asm volatile("movb %b1, %%fs:(%0)" : : "r"(std::uint32_t(offset)), "qi"(value));
}
inline std::uint8_t read_video_byte(std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movb %%fs:(%1), %b0" : "=q"(value) : "r"(std::uint32_t(offset)));
    return value;
}

// movsb/stosb write through ES, which the compiler takes to equal DS: ES is lent FS's
// segment for the one instruction and given back.
inline void move_video_bytes(std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    if (count == 0) return;
    std::uint32_t source = from, target = to, left = count;
    if (to > from) {  // overlapping upwards: copy from the top down
        source += left - 1;
        target += left - 1;
        asm volatile("pushw %%es; pushw %%fs; popw %%es; std\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi); cld; popw %%es"
                     : "+S"(source), "+D"(target), "+c"(left) : : "cc");
    } else {
        asm volatile("pushw %%es; pushw %%fs; popw %%es\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi); popw %%es"
                     : "+S"(source), "+D"(target), "+c"(left) : : "cc");
    }
}
inline void fill_video_bytes(std::uint16_t at, std::uint8_t value, std::uint16_t count) {
    std::uint32_t target = at, left = count;
    asm volatile("pushw %%es; pushw %%fs; popw %%es; rep stosb %%al, %%es:(%%edi); popw %%es"
                 : "+D"(target), "+c"(left) : "a"(value) : "cc");
}

inline void write_dac_register(std::uint8_t index, DacEntry entry) {
    dos::write_port(dos::dac_write_index, index);
    dos::write_port(dos::dac_data, entry.red);
    dos::write_port(dos::dac_data, entry.green);
    dos::write_port(dos::dac_data, entry.blue);
}
inline DacEntry read_dac_register(std::uint8_t index) {
    dos::write_port(dos::dac_read_index, index);
    const std::uint8_t red = dos::read_port(dos::dac_data);
    const std::uint8_t green = dos::read_port(dos::dac_data);
    const std::uint8_t blue = dos::read_port(dos::dac_data);
    return DacEntry{red, green, blue};
}

}  // namespace platform
