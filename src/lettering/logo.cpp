// The block logo: K, V and D as a table of 10-pixel primitives, drawn row by row.
#include "lettering/logo.h"

#include <cstdint>

#include "display/display.h"

namespace lettering {
namespace {

constexpr int thickness = 10;

// Every primitive is a run of rows; each row is one span whose ends move by a fixed step
// per row: 0 for a square end, inward for a bevelled end, with the stroke for a diagonal.
struct Primitive {
    int left, right;  // the first row's span
    int top, bottom;  // rows, both included
    int left_step, right_step;
};

// An upright 10 columns wide, reaching down to the baseline.
constexpr Primitive stem(int left, int top = logo_top_row) {
    return {left, left + thickness - 1, top, logo_bottom_row, 0, 0};
}
// A rectangle 10 rows tall, square at both ends.
constexpr Primitive crossbar(int left, int right, int top) {
    return {left, right, top, top + thickness - 1, 0, 0};
}
// 10 rows tall, longest on top; a bevelled end moves in by one column on each row down.
enum class Bevel { left, right, both };
constexpr Primitive bevelled_bar(int left, int right, int top, Bevel bevel) {
    return {left,
            right,
            top,
            top + thickness - 1,
            bevel == Bevel::right ? 0 : 1,
            bevel == Bevel::left ? 0 : -1};
}
// 10 pixels in every row, one column further over on each row down: a 45-degree stroke.
enum class Lean { left, right };  // the way it runs going down
constexpr Primitive diagonal_band(int left, int top, int bottom, Lean lean) {
    const int step = lean == Lean::right ? 1 : -1;
    return {left, left + thickness - 1, top, bottom, step, step};
}

// A 45-degree stroke in the V's 59 columns descends only 26 rows, and a stem always reaches
// the baseline, so the V's upright arms and the D's right side, which stop above it, are
// columns of 10 x 10 crossbars.
constexpr Primitive block_logo[] = {
    // K, columns 20..87: stem, a neck at mid-height, arm and leg meeting at its end.
    stem(20),
    crossbar(30, 52, 46),
    diagonal_band(78, 21, 50, Lean::left),
    diagonal_band(49, 51, 80, Lean::right),
    // V, columns 100..158: upright arms down to row 54, then bands closing to a flat point.
    crossbar(100, 109, 21), crossbar(100, 109, 31), crossbar(100, 109, 41), crossbar(100, 109, 45),
    crossbar(149, 158, 21), crossbar(149, 158, 31), crossbar(149, 158, 41), crossbar(149, 158, 45),
    diagonal_band(100, 55, 80, Lean::right),
    diagonal_band(149, 55, 80, Lean::left),
    // D, columns 179..226: stem, top bar, the right side with both corners cut at 45 degrees.
    stem(179),
    crossbar(189, 207, 21),
    diagonal_band(198, 21, 40, Lean::right),
    crossbar(217, 226, 41), crossbar(217, 226, 51),
    diagonal_band(217, 61, 80, Lean::left),
    bevelled_bar(189, 216, 71, Bevel::right),
};

// The letter boxes; every row of every primitive must lie inside one of them.
struct LetterBox {
    int first, last;
};
constexpr LetterBox letter_boxes[] = {{logo_first_column, 87}, {100, 158}, {179, logo_last_column}};

constexpr bool inside_a_letter_box(const Primitive& p) {
    if (p.top < logo_top_row || p.bottom > logo_bottom_row || p.top > p.bottom) return false;
    for (const LetterBox& box : letter_boxes) {
        const int rows = p.bottom - p.top;
        const int first[2] = {p.left, p.left + p.left_step * rows};
        const int last[2] = {p.right, p.right + p.right_step * rows};
        bool fits = true;
        for (int end = 0; end < 2; ++end)
            fits = fits && first[end] >= box.first && last[end] <= box.last && first[end] <= last[end];
        if (fits) return true;
    }
    return false;
}
constexpr bool whole_logo_in_its_boxes() {
    for (const Primitive& p : block_logo)
        if (!inside_a_letter_box(p)) return false;
    return true;
}
static_assert(whole_logo_in_its_boxes(), "every primitive stays in its letter box, rows 21..80");

}  // namespace

void draw_block_logo() {
    for (const Primitive& p : block_logo)
        for (int row = p.top; row <= p.bottom; ++row) {
            const int k = row - p.top;
            for (int x = p.left + p.left_step * k; x <= p.right + p.right_step * k; ++x)
                display::put_pixel(display::CanvasOffset(row * display::screen_width + x),
                                   logo_colour);
        }
}

}  // namespace lettering
