// Tile subdivision: fills a square of the canvas by recursive midpoint displacement.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace landscape {

using display::CanvasOffset;

// The three constants in which the intro rule and the test rule differ.
struct TileRule {
    std::uint16_t edge_bias;    // added to every edge value before its neighbour average
    std::uint8_t jitter;        // a centre value moves by random_below(2J + 1) - J
    std::uint8_t centre_floor;  // the least centre value accepted; the greatest is 255
};

constexpr TileRule intro_rule{1, 25, 2};
// The test rule's jitter is tiletest's roughness.
constexpr TileRule test_rule(std::uint8_t roughness) { return TileRule{0, roughness, 0}; }

constexpr std::uint8_t min_byte(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }

// A tile is a square of side 64: 65 x 65 pixels from its top-left corner.
constexpr unsigned tile_side = 64;

// The canvas offsets of a tile's four corners, in the order tiletest seeds them.
struct TileCorners {
    CanvasOffset top_left, top_right, bottom_left, bottom_right;
};
constexpr TileCorners tile_corners(CanvasOffset top_left) {
    return {top_left, CanvasOffset(top_left + tile_side),
            CanvasOffset(top_left + display::screen_width * tile_side),
            CanvasOffset(top_left + (display::screen_width + 1) * tile_side)};
}

// Writes every pixel of the square except its four corners, which must already hold their
// values. Reads one pixel outside each edge midpoint (above, below, right, left) and
// averages it in when it is not 0. Recurses until the squares have side 1.
void subdivide_tile(CanvasOffset top_left, CanvasOffset top_right, CanvasOffset bottom_left,
                    CanvasOffset bottom_right, const TileRule& rule);
inline void subdivide_tile(const TileCorners& tile, const TileRule& rule) {
    subdivide_tile(tile.top_left, tile.top_right, tile.bottom_left, tile.bottom_right, rule);
}

}  // namespace landscape
