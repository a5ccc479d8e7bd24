// Recursive midpoint displacement on the canvas, one byte at a time.
#include "landscape/tile.h"

#include "common/random.h"

namespace landscape {
namespace {

using display::get_pixel;
using display::put_pixel;

// One edge: its corner values p and q, averaged with the pixel beyond the midpoint when
// that pixel is not 0. Two corners of 255 plus an edge bias of 1 wrap to 0 in the byte.
std::uint8_t edge_value(std::uint8_t p, std::uint8_t q, CanvasOffset outside,
                        const TileRule& rule) {
    const std::uint8_t n = get_pixel(outside);
    const int spread = p > q ? p - q : q - p;
    std::uint8_t v = std::uint8_t(min_byte(p, q) + common::random_below(std::uint16_t(spread)) +
                                  rule.edge_bias);
    if (n != 0) v = std::uint8_t((v + n) / 2);
    return v;
}

}  // namespace

void subdivide_tile(CanvasOffset tl, CanvasOffset tr, CanvasOffset bl, CanvasOffset br,
                    const TileRule& rule) {
    // The sums are taken modulo 65,536 before they are compared.
    constexpr unsigned one_row = display::screen_width;
    if (!(CanvasOffset(tr + one_row) < br && CanvasOffset(tl + one_row) < bl && CanvasOffset(tl + 1) < tr))
        return;

    const CanvasOffset top = CanvasOffset(tl + CanvasOffset(tr - tl) / 2);
    const CanvasOffset bottom = CanvasOffset(bl + CanvasOffset(br - bl) / 2);
    const CanvasOffset right = CanvasOffset(tr + CanvasOffset(br - tr) / 2);
    const CanvasOffset left = CanvasOffset(tl + CanvasOffset(bl - tl) / 2);
    const CanvasOffset centre = CanvasOffset(top + CanvasOffset(bottom - top) / 2);

    const std::uint8_t a = get_pixel(tl);
    const std::uint8_t c = get_pixel(bl);
    const std::uint8_t b = get_pixel(tr);
    const std::uint8_t d = get_pixel(br);

    // Above a square on row 0 the offset wraps into the hidden tail, which reads 0.
    const std::uint8_t t = edge_value(a, b, CanvasOffset(top - one_row), rule);
    const std::uint8_t bo = edge_value(c, d, CanvasOffset(bottom + one_row), rule);
    const std::uint8_t r = edge_value(b, d, CanvasOffset(right + 1), rule);
    const std::uint8_t l = edge_value(a, c, CanvasOffset(left - 1), rule);

    const int avg = ((l + r) / 2 + (bo + t) / 2) / 2;
    const int jitter = rule.jitter;
    int m;
    do {
        m = avg + common::random_below(std::uint16_t(2 * jitter + 1)) - jitter;
    } while (m < rule.centre_floor || m > 255);

    put_pixel(top, t);
    put_pixel(bottom, bo);
    put_pixel(right, r);
    put_pixel(left, l);
    put_pixel(centre, std::uint8_t(m));

    subdivide_tile(tl, top, left, centre, rule);
    subdivide_tile(top, tr, centre, right, rule);
    subdivide_tile(left, centre, bl, bottom, rule);
    subdivide_tile(centre, right, bottom, br, rule);
}

}  // namespace landscape
