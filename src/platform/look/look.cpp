// The crt look on the CPU: beam tables per device row, a two-tap blend per device column, the
// grille, and the light back to sRGB through a table.
#include "platform/look/look.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/frame_format.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace platform::look {

namespace {

constexpr double sqrt_two_pi = 2.5066282746310002;

// Linear light in [0, 1] to sRGB bytes, at encode_steps + 1 evenly spaced levels: fine
// enough that the step's error stays below half a byte even where sRGB is steepest.
constexpr int encode_steps = 4095;

struct SrgbTables {
    float decode[256];
    std::uint32_t encode[encode_steps + 1];  // bytes, in words: no widening in the inner loop
    SrgbTables() {
        for (int i = 0; i < 256; ++i) decode[i] = float(srgb_to_linear(std::uint8_t(i)));
        for (int i = 0; i <= encode_steps; ++i) encode[i] = linear_to_srgb(double(i) / encode_steps);
    }
};

const SrgbTables& srgb_tables() {
    static const SrgbTables tables;
    return tables;
}

// The share of its light a beam puts at distance d (in line pitches) from its centre, where
// its strongest colour has linear intensity c: a Gaussian of integral 1 across the line,
// wider where c is greater.
double beam_profile(double c, double d, const CrtParameters& parameters) {
    const double sigma = parameters.beam_sigma_dark + (parameters.beam_sigma_bright - parameters.beam_sigma_dark) * c;
    return std::exp(-0.5 * d * d / (sigma * sigma)) / (sigma * sqrt_two_pi);
}

// light times pass, no more than top. The light is never negative (all its weights are not),
// so only the top needs a clamp: minps where SSE is there.
inline CrtPicture::Lanes at_most(CrtPicture::Lanes light, CrtPicture::Lanes pass, CrtPicture::Lanes top) {
    const CrtPicture::Lanes value = light * pass;
#if defined(__SSE__)
    return CrtPicture::Lanes(_mm_min_ps(__m128(value), __m128(top)));
#else
    return value < top ? value : top;
#endif
}

}  // namespace

const char* look_name(Look look) { return look == Look::crt ? "crt" : "sharp"; }

bool look_from_name(const char* name, Look& look) {
    if (!name) return false;
    if (std::strcmp(name, "sharp") == 0) {
        look = Look::sharp;
        return true;
    }
    if (std::strcmp(name, "crt") == 0) {
        look = Look::crt;
        return true;
    }
    return false;
}

int crt_line_count(int picture_height, const CrtParameters& parameters) {
    for (int lines : {2 * frame_height, frame_height})
        if (picture_height >= lines * parameters.min_line_pixels) return lines;
    return 0;
}

double srgb_to_linear(std::uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t linear_to_srgb(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return std::uint8_t(std::lround(c * 255.0));
}

bool CrtPicture::lay_out(int width, int height, const CrtParameters& parameters) {
    width_ = width;
    height_ = height;
    lines_ = width > 0 ? crt_line_count(height, parameters) : 0;
    rows_.clear();
    columns_.clear();
    beams_.clear();
    if (lines_ == 0) return false;
    const SrgbTables& srgb = srgb_tables();

    // Rows. The row's centre lies at v = (y + 0.5) * lines / height line pitches from the
    // top, which is (2y + 1) * lines / (2 * height): rows whose numerators agree modulo
    // 2 * height lie alike on their lines and share their beam tables.
    const std::int64_t denominator = 2 * std::int64_t(height);
    std::vector<int> table_of_phase(std::size_t(denominator), -1);
    rows_.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::int64_t numerator = (2 * std::int64_t(y) + 1) * lines_;
        const int line = int(numerator / denominator);
        const std::int64_t phase = numerator % denominator;
        const double d = double(phase) / double(denominator) - 0.5;  // from the line's centre
        int& table = table_of_phase[std::size_t(phase)];
        if (table < 0) {
            table = int(beams_.size());
            beams_.resize(beams_.size() + 3 * 256);
            float* shares = &beams_[std::size_t(table)];
            for (int b = 0; b < 256; ++b) {
                shares[b] = float(beam_profile(srgb.decode[b], d, parameters));
                shares[256 + b] = float(beam_profile(srgb.decode[b], 1.0 + d, parameters));  // the line above
                shares[512 + b] = float(beam_profile(srgb.decode[b], 1.0 - d, parameters));  // the line below
            }
        }
        const auto canvas_row = [&](int at) { return at >= 0 && at < lines_ ? at * frame_height / lines_ : -1; };
        rows_[std::size_t(y)] = Row{{canvas_row(line), canvas_row(line - 1), canvas_row(line + 1)}, table};
    }

    // Columns: the dot's centre in canvas pixels, between pixel left's centre and the next;
    // the grille: stripe x mod 3 passes its own colour whole, the others' mask_dark.
    const double gain = crt_gain(parameters);
    columns_.resize(std::size_t(width));
    run_end_.assign(frame_width, 0);
    for (int x = 0; x < width; ++x) {
        const double u = (x + 0.5) * frame_width / width - 0.5;
        double left = std::floor(u);
        double weight = std::clamp((u - left - 0.5) * parameters.horizontal_sharpness + 0.5, 0.0, 1.0);
        if (left < 0) {
            left = 0;
            weight = 0;
        }
        if (left > frame_width - 1) left = frame_width - 1;
        Column& column = columns_[std::size_t(x)];
        column.weight = float(weight);
        for (int c = 0; c < 3; ++c)
            column.pass[c] = float((x % mask_period == c ? 1.0 : parameters.mask_dark) * gain * encode_steps);
        column.pass[3] = 0;
        run_end_[std::size_t(left)] = x + 1;
    }
    for (int i = 1; i < frame_width; ++i) run_end_[std::size_t(i)] = std::max(run_end_[std::size_t(i)], run_end_[std::size_t(i) - 1]);
    return true;
}

void CrtPicture::draw(const std::uint8_t* canvas, const DacEntry* registers, std::uint32_t* pixels, int pitch) {
    const std::uint32_t* encode = srgb_tables().encode;
    const float* decode = srgb_tables().decode;
    // The registers in linear light, and each one's strongest byte for its beam's width.
    for (int i = 0; i < 256; ++i) {
        const Rgb8 colour = widened(registers[i]);
        register_light_[i] = Lanes{decode[colour.red], decode[colour.green], decode[colour.blue], 0.0f};
        register_level_[i] = std::max(colour.red, std::max(colour.green, colour.blue));
    }
    const Lanes zero{0, 0, 0, 0}, top{float(encode_steps), float(encode_steps), float(encode_steps), 0};
    // The light along the device row at each canvas column; one more column repeats the
    // last, for the blend at the right edge.
    Lanes light[frame_width + 1];
    for (int y = 0; y < height_; ++y) {
        const Row& row = rows_[std::size_t(y)];
        for (Lanes& l : light) l = zero;
        for (int beam = 0; beam < 3; ++beam) {
            if (row.canvas_rows[beam] < 0) continue;
            const float* shares = &beams_[std::size_t(row.table + 256 * beam)];
            const std::uint8_t* line = canvas + std::size_t(row.canvas_rows[beam]) * frame_width;
            for (int i = 0; i < frame_width; ++i) light[i] += register_light_[line[i]] * shares[register_level_[line[i]]];
        }
        light[frame_width] = light[frame_width - 1];

        // Run by run: one canvas pixel's light and the step to the next, for each of its
        // columns a blend, the grille, the clamp to the table's top and the encoding.
        std::uint32_t* out = pixels + std::int64_t(y) * pitch;
        const Column* columns = columns_.data();
        int x = 0;
        for (int i = 0; i < frame_width; ++i) {
            const Lanes left = light[i], step = light[i + 1] - light[i];
            for (const int end = run_end_[std::size_t(i)]; x < end; ++x) {
                const Column& column = columns[x];
                const Lanes value = at_most(left + step * column.weight, column.pass, top) + 0.5f;
                const Steps level = __builtin_convertvector(value, Steps);
                out[x] = encode[level[0]] << 16 | encode[level[1]] << 8 | encode[level[2]];
            }
        }
    }
}

}  // namespace platform::look
