// The random source: a 32-bit linear congruential generator seeded from the time of day.
#pragma once

#include <cstdint>

namespace common {

// The generator's state: 0 at program start, set once by seed_random_source.
extern std::uint32_t random_seed;

// Reads the time of day once and sets
// random_seed = seconds * 2^24 + hundredths * 2^16 + hours * 2^8 + minutes.
void seed_random_source();

// Advances random_seed to random_seed * 0x08088405 + 1 (mod 2^32), then returns the top
// 16 bits of the 48-bit product random_seed * n: a value in 0..n-1, or 0 when n is 0.
// Every call advances the seed, also for n = 0 and n = 1.
inline std::uint16_t random_below(std::uint16_t n) {
    random_seed = random_seed * 0x08088405u + 1u;
    return std::uint16_t((std::uint64_t(random_seed) * n) >> 32);
}

// The same step on a copy of the generator's state that a caller keeps in a register through
// a run of draws, and stores back to random_seed when it is done.
inline std::uint16_t random_below(std::uint32_t& seed, std::uint16_t n) {
    seed = seed * 0x08088405u + 1u;
    return std::uint16_t((std::uint64_t(seed) * n) >> 32);
}

}  // namespace common
