// The floor routines for the picture build, one byte per canvas access.
//
// This file is compiled without auto-vectorisation: the system may touch the canvas only one
// byte at a time, so its floor does the same. Block moves and fills use the C library, as
// recentring and the mode switch do.
#include "floor.h"

#include <cstring>

namespace bench_floor {
namespace {

// The canvas stand-in, with room past its end so that plain loops need no wrapping offsets.
constexpr std::uint32_t memory_bytes = 65536;
std::uint8_t memory[memory_bytes + 1024];
std::uint8_t registers[256 * 3];
std::uint8_t target[256 * 3];
std::uint32_t generator = 0x384E0C22u;

constexpr std::uint32_t multiplier = 0x08088405u;

struct Drawn {
    std::uint32_t seed;
    std::uint32_t total;
};

// Per square: 8 reads, then 5 draws whose results are written with the reads' sum. The seed
// travels by value: held in a register, no byte store can be taken to overwrite it.
Drawn tile_at(std::uint8_t* square, std::uint32_t seed) {
    std::uint32_t total = 0;
    for (std::uint32_t k = 0; k < tile_squares; ++k, square += 13) {
        std::uint32_t sum = 0;
        for (int j = 0; j < 8; ++j) sum += square[j];
        for (int j = 0; j < 5; ++j) {
            seed = seed * multiplier + 1u;
            square[8 + j] = std::uint8_t(sum + ((std::uint64_t(seed) * 51u) >> 32));
        }
        total += sum;
    }
    return {seed, total};
}

Drawn draws_from(std::uint32_t seed, std::uint32_t count) {
    std::uint32_t total = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        seed = seed * multiplier + 1u;
        total += std::uint32_t((std::uint64_t(seed) * 254u) >> 32);
    }
    return {seed, total};
}

}  // namespace

std::uint32_t draws(std::uint32_t count) {
    const Drawn drawn = draws_from(generator, count);
    generator = drawn.seed;
    return drawn.total;
}

std::uint32_t tile() {
    const Drawn drawn = tile_at(memory, generator);
    generator = drawn.seed;
    return drawn.total;
}

std::uint32_t updates(std::uint32_t count) {
    // Each write lands 320 bytes after its first read, so no update waits for the one before,
    // as in the system's row and column passes.
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t run = count - done < 64000 ? count - done : 64000;
        for (std::uint32_t k = 0; k < run; ++k)
            memory[k + 320] = std::uint8_t((memory[k] + memory[k + 640]) >> 1);
        done += run;
    }
    return memory[123];
}

std::uint32_t picture_build(const BuildCounts& counts) {
    std::memset(memory, 0, memory_bytes);
    std::memset(registers, 0, sizeof registers);
    for (int i = 3; i < 256 * 3; ++i) registers[i] = std::uint8_t(i >> 4);
    for (int i = 0; i < 256 * 3; ++i) target[i] = registers[i];
    for (int i = 0; i < 256 * 3; ++i) registers[i] = 0;

    std::uint32_t seed = generator;
    std::uint32_t total = 0;
    // Seeding: 48 draws and writes, 28 of them after a read.
    for (std::uint32_t k = 0; k < seed_draws; ++k) {
        seed = seed * multiplier + 1u;
        const std::uint8_t source = k < 20 ? 0 : memory[k * 1301u];
        memory[k * 1301u + 7u] = std::uint8_t(source + ((std::uint64_t(seed) * 254u) >> 32));
    }
    for (std::uint32_t t = 0; t < tiles; ++t) {
        const Drawn drawn = tile_at(memory + t * 4096u, seed);
        seed = drawn.seed;
        total += drawn.total;
    }
    const std::uint32_t fixed_draws = seed_draws + tiles * tile_draws;
    if (counts.draws > fixed_draws) {
        const Drawn drawn = draws_from(seed, counts.draws - fixed_draws);
        seed = drawn.seed;
        total += drawn.total;
    }
    generator = seed;

    total += updates(seam_updates);
    total += updates(blur_updates);
    std::memmove(memory + 1 + recentre_shift, memory + 1, recentre_move_bytes);
    std::memset(memory, 0, recentre_fill_bytes);
    for (std::uint32_t k = 0; k < counts.lettering_writes; ++k)
        memory[(k * 7u) % memory_bytes] = std::uint8_t(k);
    return total + memory[4321];
}

}  // namespace bench_floor
