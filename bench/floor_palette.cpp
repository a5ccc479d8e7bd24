// The floor routines for the palette work: a rotation and a fade-in step.
//
// Compiled to vectorise wherever it pays: the compiler may turn the moves into block moves
// and the raising pass into vector compares, as plainly as the machine allows.
#include "floor.h"

#include <cstring>

namespace bench_floor {
namespace {

std::uint8_t registers[256 * 3];
std::uint8_t target[256 * 3];

void rotate_registers() {
    const std::uint8_t red = registers[6], green = registers[7], blue = registers[8];
    for (int i = 3 * 3; i < 256 * 3; ++i) registers[i - 3] = registers[i];
    registers[255 * 3] = red;
    registers[255 * 3 + 1] = green;
    registers[255 * 3 + 2] = blue;
    registers[3] = registers[4] = registers[5] = 0;
}

}  // namespace

std::uint32_t rotate_palette() {
    rotate_registers();
    return registers[100];
}

std::uint32_t fade_step() {
    for (int i = 2 * 3; i < 256 * 3; ++i)
        registers[i] = std::uint8_t(registers[i] + (target[i] > registers[i] ? 1 : 0));
    rotate_registers();
    std::uint8_t first[3];
    std::memcpy(first, target, 3);
    std::memmove(target, target + 3, 255 * 3);
    std::memcpy(target + 255 * 3, first, 3);
    return registers[100];
}

}  // namespace bench_floor
