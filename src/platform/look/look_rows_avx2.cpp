// The crt look's rows built for AVX2 and FMA (this file alone is compiled with -mavx2 -mfma):
// look.cpp calls them where the processor has both. Where a span's columns reach further
// than a vector of canvas pixels (pictures narrower than about 1.4 device pixels a canvas
// pixel), its lanes are picked one by one, as in the baseline.
#include "platform/look/look_rows_kernel.h"

namespace platform::look::rows {

void draw_row_avx2(const Columns& columns, const Row& row, std::uint32_t* out) {
    if (columns.near)
        draw_row_by_spans(columns, row, out);
    else
        draw_row_by_columns(columns, row, out);
}

void encode_avx2(const Columns& columns, const float* linear, int count, std::uint8_t* levels) {
    encode_with(columns, linear, count, levels);
}

}  // namespace platform::look::rows
