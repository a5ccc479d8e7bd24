// The crt look's device rows: the body of draw_row and encode, built twice (look_rows.cpp
// for the baseline, look_rows_avx2.cpp with AVX2 and FMA), each copy with internal linkage so
// the two never meet. It uses no library templates, whose shared copies the two builds would
// otherwise make differently.
//
// Per row: the light of its three beams at each canvas pixel; per device column the two
// canvas pixels it blends, their shares (the blend, the grille and the gain), and the light
// back to sRGB.
//   - With AVX2, eight columns a vector, one colour at a time: each half of four picks its
//     pixels by an in-lane permute of the four it reaches, and the encoding is computed: the
//     float's exponent picks its octave's scale (a permute of eight), a quadratic in the
//     mantissa gives x^(1/2.4) within it (within 0.18 of a level), and below sRGB's curve
//     lies its linear foot, continued to 2^-8 (within 0.21 of a level there). The bytes are
//     packed with saturation.
//   - Without (x86-64's SSE2, WebAssembly), a column at a time, its three colours in one
//     vector, encoded through a table of 4,096 steps: without vector permutes, looking up is
//     cheaper than computing.
#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/look/look_rows.h"
#include "platform/platform.h"

namespace platform::look::rows {

namespace {

// The light arrays: the frame's width, the last pixel repeated for the blend at the right
// edge, and room for the loads from the last pixel.
constexpr int light_span = frame_width + span;

using Steps = std::int32_t __attribute__((vector_size(16)));

inline Light at_most(const Light& values, const Light& top) {
#if defined(__SSE__)
    return Light(_mm_min_ps(__m128(values), __m128(top)));
#else
    return values < top ? values : top;
#endif
}

#if defined(__AVX2__)
using Floats = float __attribute__((vector_size(4 * span)));
using Ints = std::int32_t __attribute__((vector_size(4 * span)));

inline Floats load(const float* values) {
    Floats v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

inline Ints load(const std::int32_t* values) {
    Ints v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

constexpr Floats splat(float value) { return Floats{value, value, value, value, value, value, value, value}; }

// 255 * 1.055 * 2^(e / 2.4) for the octaves e = -7 .. -1, then -8: indexed by the low three
// bits of the float's exponent field (120 .. 126, then 119).
alignas(32) constexpr float octave_scale[8] = {
    35.627757f, 47.557350f, 63.481447f, 84.737565f, 113.111079f, 150.985176f, 201.541031f, 26.690661f,
};

// Linear light (never negative; above 1 counts as 1) to sRGB levels 0 .. 255: the lesser of
// sRGB's linear foot, continued past its end, and the curve from 2^-8 up (beyond 2^-8 the line
// lies above the curve; below, the curve's value at 2^-8 lies above the line but for its last
// 0.2 of a level).
inline Ints encode_levels(const Floats& linear) {
    const __m256i bits = _mm256_min_epi32(_mm256_max_epi32(__m256i(linear), _mm256_set1_epi32(0x3B800000)),
                                          _mm256_set1_epi32(0x3F7FFFFF));  // 2^-8 .. the greatest float below 1
    const Floats mantissa = Floats(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)),
                                                   _mm256_set1_epi32(0x3F800000)));  // in [1, 2)
    // m^(1/2.4) on [1, 2), minimax in relative error (6.6e-4: 0.18 of a level at most).
    const Floats power = (splat(-0.068087421f) * mantissa + splat(0.53755816f)) * mantissa + splat(0.53119053f);
    const Floats scale = Floats(_mm256_permutevar8x32_ps(_mm256_load_ps(octave_scale), _mm256_srli_epi32(bits, 23)));
    const Floats curve = scale * power + splat(0.5f - 255.0f * 0.055f);
    const Floats line = linear * splat(255.0f * 12.92f) + splat(0.5f);
    return __builtin_convertvector(Floats(_mm256_min_ps(__m256(line), __m256(curve))), Ints);
}

// Eight 0x00RRGGBB pixels from their levels, count of them written.
inline void put(std::uint32_t* out, const Ints& red, const Ints& green, const Ints& blue, int count) {
    const __m256i blue_green = _mm256_packus_epi32(__m256i(blue), __m256i(green));
    const __m256i red_none = _mm256_packus_epi32(__m256i(red), _mm256_setzero_si256());
    const __m256i planes = _mm256_packus_epi16(blue_green, red_none);  // b0-3 g0-3 r0-3 0, and 4-7
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                           5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i pixels = _mm256_shuffle_epi8(planes, order);
    if (count == span) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
        return;
    }
    std::memcpy(out, &pixels, std::size_t(count) * 4);
}
#endif

// The light along the row at each canvas pixel, one colour an array: the three beams' shares
// summed, the last pixel repeated for the blend at the right edge, zeros after it.
inline void light_along(const Row& row, float (&light)[3][light_span]) {
    const Light* const beam_0 = row.beams[0];
    const Light* const beam_1 = row.beams[1];
    const Light* const beam_2 = row.beams[2];
    const std::uint8_t* const line_0 = row.lines[0];
    const std::uint8_t* const line_1 = row.lines[1];
    const std::uint8_t* const line_2 = row.lines[2];
    for (int i = 0; i < frame_width; ++i) {
        const Light sum = beam_0[line_0[i]] + beam_1[line_1[i]] + beam_2[line_2[i]];
        light[0][i] = sum[0];
        light[1][i] = sum[1];
        light[2][i] = sum[2];
    }
    for (auto& colour : light) {
        colour[frame_width] = colour[frame_width - 1];
        for (int i = frame_width + 1; i < light_span; ++i) colour[i] = 0;
    }
}

#if defined(__AVX2__)
// The row a span of eight columns at a time: needs every column's two pixels within its half
// span's four.
inline void draw_row_by_spans(const Columns& columns, const Row& row, std::uint32_t* out) {
    alignas(32) float light[3][light_span];
    light_along(row, light);
    const int spans = (columns.width + span - 1) / span;
    for (int s = 0; s < spans; ++s) {
        const int* first = columns.first + 2 * s;
        const Ints at = load(columns.at + span * s);
        const Ints next = at + 1;
        const float* shares = columns.shares + 6 * span * s;
        Ints levels[3];
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            const __m256 pixels = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(light[c] + first[0])),
                                                       _mm_loadu_ps(light[c] + first[1]), 1);
            const Floats left = Floats(_mm256_permutevar_ps(pixels, __m256i(at)));
            const Floats right = Floats(_mm256_permutevar_ps(pixels, __m256i(next)));
            levels[c] = encode_levels(left * load(shares + 2 * span * c) + right * load(shares + 2 * span * c + span));
        }
        const int left_over = columns.width - span * s;
        put(out + span * s, levels[0], levels[1], levels[2], left_over < span ? left_over : span);
    }
}
#endif

// The row a column at a time, each pixel's three colours in one vector and encoded through
// the table (the baseline's way: without AVX2 the computed encoding's picks cost more than
// the look-ups).
inline void draw_row_by_columns(const Columns& columns, const Row& row, std::uint32_t* out) {
    Light light[frame_width + 1];
    for (int i = 0; i < frame_width; ++i)
        light[i] = row.beams[0][row.lines[0][i]] + row.beams[1][row.lines[1][i]] + row.beams[2][row.lines[2][i]];
    light[frame_width] = light[frame_width - 1];
    const float steps = float(columns.encode_steps);
    const Light top{steps, steps, steps, 0};
    Light passes[3];
    for (int stripe = 0; stripe < 3; ++stripe)
        for (int c = 0; c < 4; ++c)
            passes[stripe][c] = c < 3 ? columns.pass[stripe * 3 + c] * steps : 0.0f;
    const std::uint32_t* encode = columns.encode;
    // Run by run: one canvas pixel's light and the step to the next, for each of the columns
    // that blend it with the next a blend, the grille, the clamp to the table's top and the
    // encoding.
    int x = 0, stripe = 0;  // the column's place in the grille's triad
    for (int i = 0; i < frame_width; ++i) {
        const Light left = light[i], step = light[i + 1] - light[i];
        for (const int end = columns.run_end[i]; x < end; ++x) {
            const Light value = at_most((left + step * columns.weight[x]) * passes[stripe], top) + 0.5f;
            const Steps level = __builtin_convertvector(value, Steps);
            out[x] = encode[level[0]] << 16 | encode[level[1]] << 8 | encode[level[2]];
            stripe = stripe == 2 ? 0 : stripe + 1;
        }
    }
}

// As the rows encode: eight at a time, computed, with AVX2; else through the table.
void encode_with(const Columns& columns, const float* linear, int count, std::uint8_t* levels) {
#if defined(__AVX2__)
    (void)columns;
    for (int i = 0; i < count; i += span) {
        float in[span] = {};
        const int n = count - i < span ? count - i : span;
        std::memcpy(in, linear + i, std::size_t(n) * sizeof(float));
        const Ints out = encode_levels(load(in));
        for (int k = 0; k < n; ++k) levels[i + k] = std::uint8_t(out[k]);
    }
#else
    const float steps = float(columns.encode_steps);
    for (int i = 0; i < count; ++i)
        levels[i] = std::uint8_t(columns.encode[int((linear[i] < 1 ? linear[i] * steps : steps) + 0.5f)]);
#endif
}

}  // namespace

}  // namespace platform::look::rows
