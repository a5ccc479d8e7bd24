// Recursive midpoint displacement on the canvas, one byte at a time.
#include "landscape/tile.h"

#include "common/random.h"

namespace landscape {
namespace {

using display::get_pixel;
using display::put_pixel;

constexpr unsigned one_row = display::screen_width;

// The guard: true for a square of side 2 or more. The sums are taken modulo 65,536 before
// they are compared.
bool splits(CanvasOffset tl, CanvasOffset tr, CanvasOffset bl, CanvasOffset br) {
    return CanvasOffset(tr + one_row) < br && CanvasOffset(tl + one_row) < bl && CanvasOffset(tl + 1) < tr;
}

// The rule's constants, small enough to travel in one register.
struct Constants {
    std::uint16_t edge_bias;
    std::uint16_t draw_span;  // 2 * jitter + 1
    std::uint8_t jitter;
    std::uint8_t centre_floor;
};

// One edge: its corner values p and q, averaged with the pixel beyond the midpoint when that
// pixel is not 0. Two corners of 255 plus an edge bias of 1 wrap to 0 in the byte.
inline std::uint8_t edge_value(std::uint8_t p, std::uint8_t q, CanvasOffset outside, unsigned edge_bias,
                               std::uint32_t& seed) {
    const std::uint8_t n = get_pixel(outside);
    const unsigned spread = p > q ? unsigned(p - q) : unsigned(q - p);
    std::uint8_t v = std::uint8_t(min_byte(p, q) + common::random_below(seed, std::uint16_t(spread)) + edge_bias);
    if (n != 0) v = std::uint8_t((v + n) / 2);
    return v;
}

// The centre value: the average of the edge values moved by a draw, drawn again while it lies
// outside centre_floor..255, which one unsigned comparison tells.
inline std::uint8_t centre_value(std::uint8_t t, std::uint8_t bo, std::uint8_t r, std::uint8_t l, Constants rule,
                                 std::uint32_t& seed) {
    const int avg = ((l + r) / 2 + (bo + t) / 2) / 2;
    const int least = rule.centre_floor, jitter = rule.jitter;
    int m = avg + common::random_below(seed, rule.draw_span) - jitter;
    while (unsigned(m - least) > unsigned(255 - least)) [[unlikely]]
        m = avg + common::random_below(seed, rule.draw_span) - jitter;
    return std::uint8_t(m);
}

// The same two steps as calls, for the general path: the programs never take it, so it is
// kept small rather than fast.
[[gnu::noinline]] std::uint8_t edge_value_call(std::uint8_t p, std::uint8_t q, CanvasOffset outside,
                                               unsigned edge_bias, std::uint32_t& seed) {
    return edge_value(p, q, outside, edge_bias, seed);
}
[[gnu::noinline]] std::uint8_t centre_value_call(std::uint8_t t, std::uint8_t bo, std::uint8_t r, std::uint8_t l,
                                                 Constants rule, std::uint32_t& seed) {
    return centre_value(t, bo, r, l, rule, seed);
}

// A square's corners and the five points its split writes.
struct Points {
    CanvasOffset tl, tr, bl, br;
    CanvasOffset top, bottom, right, left, centre;
};

// One split: the corners read, the four edge values and the centre worked out in the
// algorithm's order by the two steps given (inline or called), the five points written. The
// generator's state comes in and goes back out as a value, so that it stays in a register
// through the recursion.
template <auto edge, auto centre>
[[gnu::always_inline]] inline std::uint32_t split_points(Points p, const Constants& rule, std::uint32_t seed) {
    const std::uint8_t a = get_pixel(p.tl);
    const std::uint8_t c = get_pixel(p.bl);
    const std::uint8_t b = get_pixel(p.tr);
    const std::uint8_t d = get_pixel(p.br);

    // Above a square on row 0 the offset wraps into the hidden tail, which reads 0.
    const std::uint8_t t = edge(a, b, CanvasOffset(p.top - one_row), rule.edge_bias, seed);
    const std::uint8_t bo = edge(c, d, CanvasOffset(p.bottom + one_row), rule.edge_bias, seed);
    const std::uint8_t r = edge(b, d, CanvasOffset(p.right + 1), rule.edge_bias, seed);
    const std::uint8_t l = edge(a, c, CanvasOffset(p.left - 1), rule.edge_bias, seed);
    const std::uint8_t m = centre(t, bo, r, l, rule, seed);

    put_pixel(p.top, t);
    put_pixel(p.bottom, bo);
    put_pixel(p.right, r);
    put_pixel(p.left, l);
    put_pixel(p.centre, m);
    return seed;
}

// A square of side 2 or more whose offsets do not wrap, from its top-left corner: every point
// is a fixed step from it, and its quarters split while their side is 2 or more, which is the
// guard for such squares, so that the squares of side 1 cost no call.
std::uint32_t split_square(CanvasOffset tl, unsigned side, Constants rule, std::uint32_t seed) {
    const unsigned half = side / 2;
    const CanvasOffset tr = CanvasOffset(tl + side);
    const CanvasOffset left = CanvasOffset(tl + one_row * half);
    const CanvasOffset bl = CanvasOffset(tl + one_row * side);
    const CanvasOffset top = CanvasOffset(tl + half);
    const CanvasOffset centre = CanvasOffset(left + half);
    const CanvasOffset right = CanvasOffset(left + side);
    const CanvasOffset bottom = CanvasOffset(bl + half);
    const CanvasOffset br = CanvasOffset(bl + side);
    seed = split_points<edge_value, centre_value>({tl, tr, bl, br, top, bottom, right, left, centre}, rule, seed);
    if (half >= 2) {
        seed = split_square(tl, half, rule, seed);
        seed = split_square(top, half, rule, seed);
        seed = split_square(left, half, rule, seed);
        seed = split_square(centre, half, rule, seed);
    }
    return seed;
}

// Any other four corners that pass the guard (the programs never give such), each quarter
// split where it passes the guard too.
std::uint32_t split(CanvasOffset tl, CanvasOffset tr, CanvasOffset bl, CanvasOffset br, Constants rule,
                    std::uint32_t seed) {
    const CanvasOffset top = CanvasOffset(tl + CanvasOffset(tr - tl) / 2);
    const CanvasOffset bottom = CanvasOffset(bl + CanvasOffset(br - bl) / 2);
    const CanvasOffset right = CanvasOffset(tr + CanvasOffset(br - tr) / 2);
    const CanvasOffset left = CanvasOffset(tl + CanvasOffset(bl - tl) / 2);
    const CanvasOffset centre = CanvasOffset(top + CanvasOffset(bottom - top) / 2);
    seed = split_points<edge_value_call, centre_value_call>({tl, tr, bl, br, top, bottom, right, left, centre}, rule,
                                                            seed);

    if (splits(tl, top, left, centre)) seed = split(tl, top, left, centre, rule, seed);
    if (splits(top, tr, centre, right)) seed = split(top, tr, centre, right, rule, seed);
    if (splits(left, centre, bl, bottom)) seed = split(left, centre, bl, bottom, rule, seed);
    if (splits(centre, right, bottom, br)) seed = split(centre, right, bottom, br, rule, seed);
    return seed;
}

}  // namespace

void subdivide_tile(CanvasOffset tl, CanvasOffset tr, CanvasOffset bl, CanvasOffset br,
                    const TileRule& rule) {
    if (!splits(tl, tr, bl, br)) return;
    const Constants constants{rule.edge_bias, std::uint16_t(2u * rule.jitter + 1u), rule.jitter, rule.centre_floor};
    // The squares the programs grow: side a power of two, no corner's offset past 65,535.
    const unsigned side = CanvasOffset(tr - tl);
    const bool square = (side & (side - 1)) == 0 && side <= tile_side && tl + (one_row + 1) * side <= 0xFFFFu &&
                        bl == tl + one_row * side && br == bl + side;
    common::random_seed = square ? split_square(tl, side, constants, common::random_seed)
                                 : split(tl, tr, bl, br, constants, common::random_seed);
}

}  // namespace landscape
