// The floor: the build's random draws and byte accesses done as plainly as the machine allows.
//
// Each routine makes the same number of draws of the same generator and the same number of
// byte reads and writes as the system's operation it stands beside, in tight loops over
// static arrays of its own, with nothing else to do: no recursion, no offsets to work out, no
// order to keep. What a system operation costs above its floor is the price of its structure.
// The canvas floors go one byte per access, as the system must (floor.cpp); the palette and
// frame floors may vectorise (floor_palette.cpp, floor_frame.cpp).
#pragma once

#include <cstdint>

#include "landscape/landscape.h"

namespace bench_floor {

// The counts of one picture build. The fixed ones are constants; the draws and the
// lettering writes depend on the seed and on the glyphs, so the benchmark measures them.
struct BuildCounts {
    std::uint32_t draws;            // every random_below of seeding and growing
    std::uint32_t lettering_writes;  // logo and strip pixels
};

constexpr std::uint32_t tile_squares = 1365;  // squares of one tile that pass the guard
constexpr std::uint32_t tiles = landscape::tile_columns * landscape::tile_rows;
constexpr std::uint32_t tile_draws = 5 * tile_squares;  // without repeated centre draws
constexpr std::uint32_t seed_draws = 48;
constexpr std::uint32_t seam_updates = 3380;
constexpr std::uint32_t blur_updates = 200980;
constexpr std::uint32_t recentre_move_bytes = landscape::recentre_move_bytes;
constexpr std::uint32_t recentre_fill_bytes = landscape::recentre_fill_bytes;
constexpr std::uint32_t recentre_shift = landscape::recentre_shift_columns;

// Called by the floor benchmarks. Each returns a value that depends on all its work, for the
// caller to hand to benchmark::DoNotOptimize.

// Each says in its last line why it is a floor.

// Draws of the generator alone: count LCG steps, each with its 48-bit product.
// A floor: each step needs the one before (a multiply and an add), a chain nothing shortens.
std::uint32_t draws(std::uint32_t count);
// One tile: per square 5 draws, 8 reads and 5 writes.
// A floor: the tile's own draws and byte accesses, with no recursion, offsets or order to keep.
std::uint32_t tile();
// In-place averaging updates: two reads and one write each.
// A floor: the blur's accesses one byte each, as the system must, none waiting for another.
std::uint32_t updates(std::uint32_t count);
// The whole picture build: mode clear, palette load and capture, seeds, 12 tiles, seams,
// blur, recentring move and fill, lettering writes.
// A floor: every draw, access, move and fill the build makes, each the plainest way.
std::uint32_t picture_build(const BuildCounts& counts);
// One palette rotation: 253 register reads, 254 register writes, register 1 black.
// A floor: the registers' bytes moved once, as a block, with no port sequence per register.
std::uint32_t rotate_palette();
// One fade-in step: the raising pass over registers 2..255, the rotation and the 765-byte
// move of the target palette.
// A floor: the same bytes raised and moved as blocks, vectorised, with no per-register order.
std::uint32_t fade_step();
// One frame of canvas (64,000 bytes) and register_bytes (256 x 3, red, green, blue): the
// registers widened into a table of pixels, then each canvas byte looked up in it and written
// as a pixel. The caller passes the converted picture's own, so nothing can be folded away.
// A floor: a colour can only be had by a look-up per pixel (any widening without one is not
// the conversion), so these look-ups and stores are the least the conversion can do.
std::uint32_t frame(const std::uint8_t* canvas, const std::uint8_t* register_bytes, std::uint32_t* pixels);

}  // namespace bench_floor
