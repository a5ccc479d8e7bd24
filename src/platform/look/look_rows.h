// The crt look's device rows: what CrtPicture hands each row, and the two builds of their
// drawing (look_rows_kernel.h): the baseline's (x86-64's SSE2, WebAssembly) and, on x86-64,
// one for AVX2 and FMA, which CrtPicture calls where the processor has them.
#pragma once

#include <cstdint>

namespace platform::look::rows {

// Red, green, blue and a spare: one canvas pixel's light (CrtPicture::Lanes).
using Light = float __attribute__((vector_size(16)));

constexpr int span = 8;  // device columns a vector (with AVX2)
constexpr int half = 4;  // ... in each of its halves, whose picks stay within the half

// The device columns, for every row of one layout.
struct Columns {
    int width;            // device pixels a row
    const int* first;     // per half span of columns, the canvas pixel its picks count from
    const std::int32_t* at;  // per column, its blend's left canvas pixel less its half's first
    const float* weight;  // per column, how much of the next canvas pixel's light it blends in
    const int* run_end;   // per canvas pixel, the end of the columns that blend it with the next
    const float* pass;    // per stripe (column modulo 3) and colour: the grille times the gain
    // Per span, per colour, the shares of the left and of the right pixel's light in each of
    // its columns (the blend's weights times the grille's pass and the gain): 6 x span.
    const float* shares;
    bool near;            // every column's two pixels within half pixels of its half's first
    const std::uint32_t* encode;  // linear light at encode_steps + 1 even steps to sRGB bytes
    int encode_steps;
};

// One device row: per beam (its own line, the line above, the line below) the 256 registers'
// shares of light at this row and the canvas row it shows (a table of zeros where there is
// no line).
struct Row {
    const Light* beams[3];
    const std::uint8_t* lines[3];
};

void draw_row(const Columns& columns, const Row& row, std::uint32_t* out);
void encode(const Columns& columns, const float* linear, int count, std::uint8_t* levels);
#if defined(PLATFORM_LOOK_AVX2)
void draw_row_avx2(const Columns& columns, const Row& row, std::uint32_t* out);
void encode_avx2(const Columns& columns, const float* linear, int count, std::uint8_t* levels);
#endif

}  // namespace platform::look::rows
