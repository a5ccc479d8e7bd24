// Counting the random source's draws (tests, benchmarks): the generator's steps between seeds.
#pragma once

#include <cstdint>

namespace test_support {

// The number of draws that took random_seed from `from` to `to`, stepping the generator
// independently of the code under test. Gives up (returning the bound) after 100 million
// steps, so a seed that is never reached fails the test instead of hanging it.
inline std::uint32_t draws_between(std::uint32_t from, std::uint32_t to) {
    std::uint32_t draws = 0;
    while (from != to && draws < 100'000'000u) {
        from = from * 0x08088405u + 1u;
        ++draws;
    }
    return draws;
}

}  // namespace test_support
