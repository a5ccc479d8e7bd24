// The crt look's rows as the baseline builds them (x86-64's SSE2, WebAssembly): a column at a
// time, encoded through the table.
#include "platform/look/look_rows_kernel.h"

namespace platform::look::rows {

void draw_row(const Columns& columns, const Row& row, std::uint32_t* out) { draw_row_by_columns(columns, row, out); }

void encode(const Columns& columns, const float* linear, int count, std::uint8_t* levels) {
    encode_with(columns, linear, count, levels);
}

}  // namespace platform::look::rows
