// Landscape assembly: seeding the tile corners, growing, seam smoothing, blur, recentring.
#include "landscape/landscape.h"

#include <cstdint>

#include "common/random.h"
#include "display/display.h"
#include "landscape/tile.h"

namespace landscape {
namespace {

using display::get_pixel;
using display::put_pixel;

constexpr CanvasOffset at(unsigned x, unsigned y) { return CanvasOffset(y * display::screen_width + x); }

// One seeding step: a fresh seed, or a copy of an earlier point moved by -2..+2.
struct SeedStep {
    std::uint16_t x, y;
    bool copied;
    std::uint16_t from_x, from_y;
};
constexpr SeedStep fresh(std::uint16_t x, std::uint16_t y) { return {x, y, false, 0, 0}; }
constexpr SeedStep copy(std::uint16_t x, std::uint16_t y, std::uint16_t from_x,
                        std::uint16_t from_y) {
    return {x, y, true, from_x, from_y};
}

// The order of the draws fixes the picture for a seed: across each seam the left or upper
// point is fresh and its neighbour copies it; where seams cross, the lower-right copies the
// upper-left, the upper-right copies it too, and the lower-left copies the lower-right.
constexpr SeedStep seed_steps[48] = {
    fresh(0, 0),           fresh(64, 0),          fresh(0, 64),          fresh(64, 64),
    copy(65, 0, 64, 0),    copy(0, 65, 0, 64),    copy(65, 65, 64, 64),  copy(65, 64, 64, 64),
    copy(64, 65, 65, 65),  fresh(0, 129),         fresh(64, 129),        fresh(129, 0),
    fresh(129, 64),        fresh(129, 129),       copy(130, 0, 129, 0),  copy(0, 130, 0, 129),
    copy(65, 130, 64, 129), copy(65, 129, 64, 129), copy(64, 130, 65, 130), copy(130, 65, 129, 64),
    copy(130, 64, 129, 64), copy(129, 65, 130, 65), copy(130, 130, 129, 129), copy(130, 129, 129, 129),
    copy(129, 130, 130, 130), fresh(0, 194),      fresh(64, 194),        copy(65, 194, 64, 194),
    fresh(129, 194),       copy(130, 194, 129, 194), fresh(194, 194),    copy(195, 194, 194, 194),
    fresh(259, 194),       fresh(194, 0),         copy(195, 0, 194, 0),  fresh(259, 0),
    fresh(194, 64),        copy(195, 65, 194, 64), copy(195, 64, 194, 64), copy(194, 65, 195, 65),
    fresh(194, 129),       copy(195, 130, 194, 129), copy(195, 129, 194, 129), copy(194, 130, 195, 130),
    fresh(259, 64),        copy(259, 65, 259, 64), fresh(259, 129),      copy(259, 130, 259, 129),
};

constexpr unsigned seam_columns[] = {64, 65, 129, 130, 194, 195};
constexpr unsigned seam_rows[] = {64, 65, 129, 130};

void average_across(CanvasOffset target, CanvasOffset before, CanvasOffset after) {
    put_pixel(target, std::uint8_t((get_pixel(before) + get_pixel(after)) / 2));
}

}  // namespace

void seed_tile_corners() {
    for (const SeedStep& step : seed_steps) {
        std::uint8_t value;
        if (step.copied)
            // -2..+2 around the source, kept in a byte: 255 + 2 gives 1, 0 - 2 gives 254.
            value = std::uint8_t(get_pixel(at(step.from_x, step.from_y)) +
                                 common::random_below(5) + 254u);
        else
            value = std::uint8_t(common::random_below(254) + 2u);
        put_pixel(at(step.x, step.y), value);
    }
}

void grow_tiles() {
    for (unsigned row = 0; row < tile_rows; ++row)
        for (unsigned column = 0; column < tile_columns; ++column) {
            subdivide_tile(tile_corners(at(column * tile_step, row * tile_step)), intro_rule);
        }
}

void smooth_seams() {
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned y = 0; y < landscape_height; ++y)
            for (unsigned x : seam_columns) average_across(at(x, y), at(x - 1, y), at(x + 1, y));
    // Columns 1..260: column 0 keeps its value, and column 260 averages two zeros.
    for (unsigned x = 1; x <= landscape_width; ++x)
        for (unsigned y : seam_rows) average_across(at(x, y), at(x, y - 1), at(x, y + 1));
}

void blur_landscape() {
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned y = 1; y < landscape_height - 1; ++y)
            for (unsigned x = 0; x < landscape_width; ++x)
                average_across(at(x, y), at(x, y - 1), at(x, y + 1));
        for (unsigned x = 1; x < landscape_width - 1; ++x)
            for (unsigned y = 0; y < landscape_height; ++y)
                average_across(at(x, y), at(x - 1, y), at(x + 1, y));
    }
}

void recentre_picture() {
    // One overlapping block move, 30 bytes up, as a descending copy would make it; bytes
    // passing the end of a row land in the next one, where the margins hold zeros.
    // Offsets 1..62,340 reach one byte past the landscape's last pixel (259, 194); offset 0
    // stays, to be blanked below.
    constexpr unsigned first = 1;
    static_assert(first + recentre_move_bytes - 1 == at(landscape_width, landscape_height - 1));
    display::move_canvas_bytes(first + recentre_shift_columns, first, recentre_move_bytes);
    // Rows 0 and 1, and the 30 bytes of row 2 that the move left behind.
    display::fill_canvas_bytes(0, 0, recentre_fill_bytes);
}

}  // namespace landscape
