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

// Writes every pixel of the square except its four corners, which must already hold their
// values. Reads one pixel outside each edge midpoint (above, below, right, left) and
// averages it in when it is not 0. Recurses until the squares have side 1.
void subdivide_tile(CanvasOffset top_left, CanvasOffset top_right, CanvasOffset bottom_left,
                    CanvasOffset bottom_right, const TileRule& rule);

}  // namespace landscape
