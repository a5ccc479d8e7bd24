// How the window scales the 320 x 200 frame: 4:3, an integer pre-scale, then a linear scale.
//
// Each canvas pixel is shown 1.2 times as tall as it is wide, as on a 4:3 monitor. Along
// each axis the frame is first enlarged by the smallest whole factor that reaches the
// picture's size (nearest neighbour: every pixel becomes the same number of dots), then
// brought to the exact size with linear filtering. The result keeps hard, even edges: a
// boundary between two canvas pixels is at most one blended dot wide. The two steps are
// folded into spans of the output, so a frame is written once, straight into the window.
// Blending and widening go four pixels at a time where SSE2 is there (every x86-64), and
// eight at a time where the processor has AVX2 (chosen when the axis is built; the SSE2 path
// stays for the others, and the tests run both).
// No SDL here: the window backend and the tests share it.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/host/picture_fit.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace platform::window {

using host::max_picture_side;
constexpr int line_slack = 8;           // pixels a widened line may be written past its end

// A run of output dots. weight 0: count copies of the source pixel. Otherwise one dot that
// blends the source pixel with the next, weight/256 of the next.
struct ScaleSpan {
    std::uint16_t source;
    std::uint16_t count;
    std::uint16_t weight;
};

// One blended output dot: weight/256 of input pixel source + 1, the rest of source.
struct BlendDot {
    std::uint16_t dot;
    std::uint16_t source;
    std::uint16_t weight;
};

// The map of one axis, as runs (for rows, copied whole) and as a pixel-by-pixel gather with
// its few blended dots (for the dots along a row).
struct ScaleAxis {
    int input = 0;
    int output = 0;
    int span_count = 0;
    ScaleSpan spans[max_picture_side];
    std::uint16_t nearest[max_picture_side];  // the input pixel of each output dot
    int blend_count = 0;
    BlendDot blends[max_picture_side];
    // The blends' weights, four 16-bit lanes per dot (one per byte of its pixel), for blending
    // four dots at a time.
    alignas(16) std::uint16_t blend_lanes[4 * max_picture_side];
    int whole_factor = 0;  // output = input * whole_factor with no blends (0: not so)
    int longest_run = 0;   // dots in the longest span
    std::uint16_t run_start[max_picture_side];  // each input pixel's first unblended dot
    std::uint16_t run_count[max_picture_side];  // and how many there are
    int stored_runs = 0;  // the leading pixels whose eight-dot store ends within the line
    bool wide = false;  // the AVX2 paths, where the processor has them (build_scale_axis)
};

// Whether the processor has AVX2, asked once.
inline bool processor_has_avx2() {
#if defined(__SSE2__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The whole factor the input is pre-scaled by before the linear step: ceil(output / input).
constexpr int prescale_factor(int input, int output) { return (output + input - 1) / input; }

// Called when the picture's size changes. Maps output dots 0..output-1 to the input pixels:
// the input pre-scaled by prescale_factor, then sampled linearly at dot centres.
inline void build_scale_axis(int input, int output, ScaleAxis& axis) {
    axis.input = input;
    axis.output = output;
    axis.span_count = 0;
    axis.blend_count = 0;
    const std::int64_t factor = prescale_factor(input, output);
    const std::int64_t prescaled = input * factor;
    const std::int64_t denominator = 2 * std::int64_t(output);
    for (int x = 0; x < output; ++x) {
        // Sample position in the pre-scaled line: (x + 0.5) * prescaled / output - 0.5.
        std::int64_t numerator = (2 * std::int64_t(x) + 1) * prescaled - output;
        std::int64_t first = 0;
        std::int64_t weight = 0;
        if (numerator > 0) {
            first = numerator / denominator;
            weight = ((numerator % denominator) * 256 + denominator / 2) / denominator;
        }
        if (first >= prescaled - 1) {
            first = prescaled - 1;
            weight = 0;
        }
        std::int64_t source = first / factor;
        std::int64_t next = (first + 1) / factor;
        if (next == source) weight = 0;  // both samples inside one pre-scaled pixel block
        if (weight == 256) {
            source = next;
            weight = 0;
        }
        axis.nearest[x] = std::uint16_t(source);
        if (weight != 0) {
            for (int lane = 0; lane < 4; ++lane) axis.blend_lanes[4 * axis.blend_count + lane] = std::uint16_t(weight);
            axis.blends[axis.blend_count++] =
                BlendDot{std::uint16_t(x), std::uint16_t(source), std::uint16_t(weight)};
        }
        ScaleSpan* last = axis.span_count ? &axis.spans[axis.span_count - 1] : nullptr;
        if (weight == 0 && last && last->weight == 0 && last->source == source) {
            ++last->count;
        } else {
            axis.spans[axis.span_count++] =
                ScaleSpan{std::uint16_t(source), 1, std::uint16_t(weight)};
        }
    }
    axis.whole_factor = (output % input == 0 && axis.blend_count == 0) ? output / input : 0;
    axis.wide = processor_has_avx2();
    axis.longest_run = 0;
    int at = 0;
    for (int i = 0; i < input; ++i) axis.run_start[i] = axis.run_count[i] = 0;
    for (int i = 0; i < axis.span_count; ++i) {
        const ScaleSpan& span = axis.spans[i];
        if (span.count > axis.longest_run) axis.longest_run = span.count;
        if (span.weight == 0) {
            axis.run_start[span.source] = std::uint16_t(at);
            axis.run_count[span.source] = span.count;
        }
        at += span.count;
    }
    axis.stored_runs = 0;
    while (axis.stored_runs < input && axis.run_start[axis.stored_runs] + line_slack <= output) ++axis.stored_runs;
    // Each pixel's run must start after the blended dot before it: the branch-free widening
    // below writes runs in pixel order. Every input pixel has a run when output >= 2 * input.
    if (output < 2 * input) axis.longest_run = max_picture_side;
}

// Blends two 32-bit pixels byte by byte; weight/256 of b. Any byte order works.
inline std::uint32_t blend_pixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    std::uint32_t even = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    std::uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight)) & 0xFF00FF00u;
    return even | odd;
}

#if defined(__SSE2__)
// Four pixels of a blended with four of b byte by byte, (a * keep + b * weight) >> 8, keep and
// weight given per 16-bit lane: the low vectors for pixels 0 and 1, the high ones for 2 and 3.
// Each byte is widened to 16 bits and a * keep + b * weight is at most 255 * 256, so the lanes
// hold it exactly and the result is blend_pixels' to the bit.
inline __m128i blend_four(__m128i a, __m128i b, __m128i keep_low, __m128i weight_low,
                          __m128i keep_high, __m128i weight_high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keep_low),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weight_low)), 8);
    const __m128i high = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keep_high),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weight_high)), 8);
    return _mm_packus_epi16(low, high);
}
#endif

#if defined(__SSE2__)
// blend_four eight pixels at a time, for AVX2; returns how many pixels it blended, a multiple
// of 8. The 256-bit unpacks and the pack work within each 128-bit half, so the pixels keep
// their order.
[[gnu::target("avx2")]] inline int blend_lines_avx2(const std::uint32_t* upper, const std::uint32_t* lower,
                                                    int count, std::uint32_t weight, std::uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep16 = _mm256_set1_epi16(short(256 - weight));
    const __m256i weight16 = _mm256_set1_epi16(short(weight));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), keep16),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), weight16)), 8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), keep16),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), weight16)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

// Every pixel's run as eight dots of it in one store (see scale_line), for AVX2.
[[gnu::target("avx2")]] inline void widen_runs_avx2(const std::uint32_t* line, const std::uint16_t* start,
                                                    int input, std::uint32_t* out) {
    for (int x = 0; x < input; ++x)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + start[x]), _mm256_set1_epi32(int(line[x])));
}
#endif

// Blends two lines of count pixels into out, weight/256 of lower: blend_pixels for each pixel.
// wide: eight at a time with AVX2 first (the processor must have it).
inline void blend_lines(const std::uint32_t* upper, const std::uint32_t* lower, int count,
                        std::uint32_t weight, std::uint32_t* out, bool wide = false) {
    int x = 0;
#if defined(__SSE2__)
    if (wide) x = blend_lines_avx2(upper, lower, count, weight, out);
    const __m128i keep16 = _mm_set1_epi16(short(256 - weight));
    const __m128i weight16 = _mm_set1_epi16(short(weight));
    for (; x + 4 <= count; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         blend_four(a, b, keep16, weight16, keep16, weight16));
    }
#endif
    for (; x < count; ++x) out[x] = blend_pixels(upper[x], lower[x], weight);
}

template <int factor>
inline void replicate_line(const std::uint32_t* line, int input, std::uint32_t* out) {
    int x = 0;
#if defined(__SSE2__)
    if constexpr (factor >= 2 && factor <= 4) {
        auto* to = reinterpret_cast<__m128i*>(out);
        for (; x + 4 <= input; x += 4, to += factor) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
            if constexpr (factor == 2) {
                _mm_storeu_si128(to, _mm_unpacklo_epi32(p, p));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(p, p));
            } else if constexpr (factor == 3) {
                _mm_storeu_si128(to, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
            } else {
                _mm_storeu_si128(to, _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
                _mm_storeu_si128(to + 3, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
    } else if constexpr (factor > 4) {
        // Each pixel as whole four-dot stores; the last one runs up to three dots into the
        // next pixel's block, which that pixel then writes over. The last pixel goes below.
        for (; x + 1 < input; ++x) {
            const __m128i p = _mm_set1_epi32(int(line[x]));
            std::uint32_t* to = out + x * factor;
            for (int n = 0; n < factor; n += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), p);
        }
    }
#endif
    for (out += x * factor; x < input; ++x, out += factor)
        for (int n = 0; n < factor; ++n) out[n] = line[x];
}

// One input line widened to the picture's width: each pixel repeated when the width is a
// whole multiple (the default window's case), else its runs and then the blended dots. out
// holds columns.output pixels: nothing past them is written, so a line may be widened
// straight into a picture inside a wider row (a letterboxed window).
inline void scale_line(const std::uint32_t* line, const ScaleAxis& columns, std::uint32_t* out) {
    switch (columns.whole_factor) {
    case 2: return replicate_line<2>(line, columns.input, out);
    case 3: return replicate_line<3>(line, columns.input, out);
    case 4: return replicate_line<4>(line, columns.input, out);
    case 5: return replicate_line<5>(line, columns.input, out);
    case 6: return replicate_line<6>(line, columns.input, out);
    case 7: return replicate_line<7>(line, columns.input, out);
    case 8: return replicate_line<8>(line, columns.input, out);
    default: break;
    }
    int i = 0;
#if defined(__SSE2__)
    if (columns.longest_run <= line_slack) {
        // Every pixel's run as eight dots of it in two stores, without a branch: each runs
        // into the dots after it, which the next runs write over in turn (a blended dot is
        // written below). The last few pixels, whose eight dots would pass the line's end,
        // are written dot by dot, so nothing past the line is written.
        const std::uint16_t* start = columns.run_start;
        const int stored = columns.stored_runs, input = columns.input;  // read once: the stores may alias them
        if (columns.wide) {
            widen_runs_avx2(line, start, stored, out);
        } else {
            for (int x = 0; x < stored; ++x) {
                const __m128i repeated = _mm_set1_epi32(int(line[x]));
                std::uint32_t* to = out + start[x];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), repeated);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), repeated);
            }
        }
        for (int x = stored; x < input; ++x)
            for (int n = 0; n < columns.run_count[x]; ++n) out[start[x] + n] = line[x];
    } else {
        for (int x = 0; x < columns.output; ++x) out[x] = line[columns.nearest[x]];
    }
    // Four blended dots at a time, each byte as in blend_lines.
    const __m128i full = _mm_set1_epi16(256);
    for (; i + 4 <= columns.blend_count; i += 4) {
        const BlendDot* d = columns.blends + i;
        const __m128i a = _mm_set_epi32(int(line[d[3].source]), int(line[d[2].source]),
                                        int(line[d[1].source]), int(line[d[0].source]));
        const __m128i b = _mm_set_epi32(int(line[d[3].source + 1]), int(line[d[2].source + 1]),
                                        int(line[d[1].source + 1]), int(line[d[0].source + 1]));
        const auto* lanes = reinterpret_cast<const __m128i*>(columns.blend_lanes + 4 * i);
        const __m128i weight_low = _mm_load_si128(lanes);
        const __m128i weight_high = _mm_load_si128(lanes + 1);
        const __m128i result = blend_four(a, b, _mm_sub_epi16(full, weight_low), weight_low,
                                          _mm_sub_epi16(full, weight_high), weight_high);
        out[d[0].dot] = std::uint32_t(_mm_cvtsi128_si32(result));
        out[d[1].dot] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(result, 4)));
        out[d[2].dot] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(result, 8)));
        out[d[3].dot] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(result, 12)));
    }
#else
    for (int x = 0; x < columns.output; ++x) out[x] = line[columns.nearest[x]];
#endif
    for (; i < columns.blend_count; ++i) {
        const BlendDot& dot = columns.blends[i];
        out[dot.dot] = blend_pixels(line[dot.source], line[dot.source + 1], dot.weight);
    }
}

// The pixels of scratch space scale_picture needs: two widened lines and one blended at the
// input's width.
constexpr int scale_line_stride = max_picture_side + line_slack;
constexpr int scale_scratch_pixels = 3 * scale_line_stride;

// Called for every frame the window shows. Writes the frame (columns.input x rows.input
// 32-bit pixels, frame_pitch pixels from one row to the next) scaled to columns.output x
// rows.output pixels at out, out_pitch pixels from one row to the next. scratch holds
// scale_scratch_pixels pixels. Each input row is widened once. A blended row is blended at
// the input's width and then widened where the width is a whole multiple (widening is only
// repetition then, and a third of the blending), and otherwise blended from the two widened
// rows around it (widening is the dearer step then), straight into the picture. The other
// rows are widened straight into the first picture row that shows them (in scratch where a
// blended row needs them first) and copied from there to the rows that repeat them.
inline void scale_picture(const std::uint32_t* frame, int frame_pitch, const ScaleAxis& columns,
                          const ScaleAxis& rows, std::uint32_t* out, int out_pitch,
                          std::uint32_t* scratch) {
    const std::size_t row_bytes = sizeof(std::uint32_t) * std::size_t(columns.output);
    std::uint32_t* widened[2] = {scratch, scratch + scale_line_stride};
    int widened_row[2] = {-1, -1};
    std::uint32_t* narrow = scratch + 2 * scale_line_stride;
    // The widened form of input row `row`; rows are asked for in order, so the older of the
    // two kept is the one to give up.
    // A row widened into the picture is kept by its place there; the scratch lines stay
    // where they are.
    const std::uint32_t* kept[2] = {widened[0], widened[1]};
    auto widen = [&](int row, std::uint32_t* into) -> const std::uint32_t* {
        if (widened_row[0] == row) return kept[0];
        if (widened_row[1] == row) return kept[1];
        const int slot = widened_row[0] < widened_row[1] ? 0 : 1;
        std::uint32_t* line = into ? into : widened[slot];
        scale_line(frame + std::int64_t(row) * frame_pitch, columns, line);
        widened_row[slot] = row;
        kept[slot] = line;
        return line;
    };
    std::uint32_t* target = out;
    for (int i = 0; i < rows.span_count; ++i) {
        const ScaleSpan& span = rows.spans[i];
        const std::uint32_t* line;
        int n = 0;
        if (span.weight == 0) {
            line = widen(span.source, target);
            if (line == target) {
                n = 1;
                target += out_pitch;
            }
        } else {
            // Blended straight into the picture: written once, never needed again. Neither
            // step writes past the row's end.
            if (columns.whole_factor) {
                const std::uint32_t* upper = frame + std::int64_t(span.source) * frame_pitch;
                blend_lines(upper, upper + frame_pitch, columns.input, span.weight, narrow, columns.wide);
                scale_line(narrow, columns, target);
            } else {
                const std::uint32_t* upper = widen(span.source, nullptr);
                blend_lines(upper, widen(span.source + 1, nullptr), columns.output, span.weight, target, columns.wide);
            }
            line = target;
            n = 1;
            target += out_pitch;
        }
        for (; n < span.count; ++n, target += out_pitch) std::memcpy(target, line, row_bytes);
    }
}

}  // namespace platform::window
