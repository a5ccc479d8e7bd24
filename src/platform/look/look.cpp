// The crt look on the CPU: beam tables per device row, a two-tap blend per device column, the
// grille, and the light back to sRGB (the rows themselves are drawn in look_rows_kernel.h).
#include "platform/look/look.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/frame_format.h"
#include "platform/look/look_rows.h"

namespace platform::look {

namespace {

constexpr double sqrt_two_pi = 2.5066282746310002;

// Linear light in [0, 1] to sRGB bytes, at encode_steps + 1 evenly spaced levels (for the
// rows drawn without AVX2): fine enough that the step's error stays below half a byte even
// where sRGB is steepest.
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

// The rows' two builds: AVX2 and FMA where the processor has them (x86-64 only), else the
// baseline's.
struct RowDrawing {
    void (*draw_row)(const rows::Columns&, const rows::Row&, std::uint32_t*);
    void (*encode)(const rows::Columns&, const float*, int, std::uint8_t*);
};

// The rows' drawing for build; null where this processor cannot run it.
const RowDrawing* row_drawing(RowBuild build) {
    static const RowDrawing baseline{rows::draw_row, rows::encode};
#if defined(PLATFORM_LOOK_AVX2)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    static const RowDrawing wide{rows::draw_row_avx2, rows::encode_avx2};
    if (avx2 && build != RowBuild::baseline) return &wide;
#endif
    return build == RowBuild::avx2 ? nullptr : &baseline;
}

const CrtPicture::Lanes no_beam[256] = {};

// The share of its light a beam puts at distance d (in line pitches) from its centre, where
// its strongest colour has linear intensity c: a Gaussian of integral 1 across the line,
// wider where c is greater.
double beam_profile(double c, double d, const CrtParameters& parameters) {
    const double sigma = parameters.beam_sigma_dark + (parameters.beam_sigma_bright - parameters.beam_sigma_dark) * c;
    return std::exp(-0.5 * d * d / (sigma * sigma)) / (sigma * sqrt_two_pi);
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
    row_order_.clear();
    beams_.clear();
    if (lines_ == 0) return false;
    const SrgbTables& srgb = srgb_tables();

    // Rows. The row's centre lies at v = (y + 0.5) * lines / height line pitches from the
    // top, which is (2y + 1) * lines / (2 * height): rows whose numerators agree modulo
    // 2 * height lie alike on their lines and share their beam tables.
    const std::int64_t denominator = 2 * std::int64_t(height);
    std::vector<int> phase_of(std::size_t(denominator), -1);
    rows_.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::int64_t numerator = (2 * std::int64_t(y) + 1) * lines_;
        const int line = int(numerator / denominator);
        const std::int64_t position = numerator % denominator;
        const double d = double(position) / double(denominator) - 0.5;  // from the line's centre
        int& phase = phase_of[std::size_t(position)];
        if (phase < 0) {
            phase = int(beams_.size() / (3 * 256));
            beams_.resize(beams_.size() + 3 * 256);
            float* shares = &beams_[beams_.size() - 3 * 256];
            for (int b = 0; b < 256; ++b) {
                shares[b] = float(beam_profile(srgb.decode[b], d, parameters));
                shares[256 + b] = float(beam_profile(srgb.decode[b], 1.0 + d, parameters));  // the line above
                shares[512 + b] = float(beam_profile(srgb.decode[b], 1.0 - d, parameters));  // the line below
            }
        }
        const auto canvas_row = [&](int at) { return at >= 0 && at < lines_ ? at * frame_height / lines_ : -1; };
        rows_[std::size_t(y)] = Row{{canvas_row(line), canvas_row(line - 1), canvas_row(line + 1)}, phase};
    }
    row_order_.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) row_order_[std::size_t(y)] = y;
    std::stable_sort(row_order_.begin(), row_order_.end(),
                     [&](int a, int b) { return rows_[std::size_t(a)].phase < rows_[std::size_t(b)].phase; });

    // Columns: the dot's centre in canvas pixels, between pixel left's centre and the next,
    // in spans of eight, each half of four counted from its own first pixel; the columns past
    // the last repeat it.
    const int spans = (width + rows::span - 1) / rows::span;
    span_first_.assign(2 * std::size_t(spans), 0);
    column_at_.assign(std::size_t(spans) * rows::span, 0);
    column_weight_.assign(std::size_t(spans) * rows::span, 0);
    run_end_.assign(frame_width, 0);
    near_ = true;
    for (int x = 0; x < spans * rows::span; ++x) {
        const double u = (std::min(x, width - 1) + 0.5) * frame_width / width - 0.5;
        double left = std::floor(u);
        double weight = std::clamp((u - left - 0.5) * parameters.horizontal_sharpness + 0.5, 0.0, 1.0);
        if (left < 0) {
            left = 0;
            weight = 0;
        }
        if (left > frame_width - 1) left = frame_width - 1;
        int& first = span_first_[std::size_t(x / rows::half)];
        if (x % rows::half == 0) first = int(left);
        column_at_[std::size_t(x)] = int(left) - first;
        column_weight_[std::size_t(x)] = float(weight);
        near_ = near_ && int(left) + 1 - first < rows::half;
        if (x < width) run_end_[std::size_t(left)] = x + 1;
    }
    for (int i = 1; i < frame_width; ++i) run_end_[std::size_t(i)] = std::max(run_end_[std::size_t(i)], run_end_[std::size_t(i) - 1]);
    // The grille: stripe x mod 3 passes its own colour whole, the others' mask_dark, times
    // the gain; per stripe and colour, and in each column's shares of its two pixels' light.
    const double gain = crt_gain(parameters);
    const auto pass = [&](int stripe, int c) { return (stripe == c ? 1.0 : parameters.mask_dark) * gain; };
    pass_.resize(3 * 3);
    for (int stripe = 0; stripe < 3; ++stripe)
        for (int c = 0; c < 3; ++c) pass_[std::size_t(stripe * 3 + c)] = float(pass(stripe, c));
    column_shares_.resize(6 * std::size_t(spans) * rows::span);
    for (int x = 0; x < spans * rows::span; ++x)
        for (int c = 0; c < 3; ++c) {
            const double column_pass = pass(x % mask_period, c);
            const double weight = column_weight_[std::size_t(x)];
            float* shares = &column_shares_[std::size_t((x / rows::span * 6 + 2 * c) * rows::span + x % rows::span)];
            shares[0] = float(column_pass * (1 - weight));
            shares[rows::span] = float(column_pass * weight);
        }
    return true;
}

void CrtPicture::draw(const std::uint8_t* canvas, const DacEntry* registers, std::uint32_t* pixels, int pitch) {
    const float* decode = srgb_tables().decode;
    // The registers in linear light, and each one's strongest byte for its beam's width.
    for (int i = 0; i < 256; ++i) {
        const Rgb8 colour = widened(registers[i]);
        register_light_[i] = Lanes{decode[colour.red], decode[colour.green], decode[colour.blue], 0.0f};
        register_level_[i] = std::max(colour.red, std::max(colour.green, colour.blue));
    }
    const rows::Columns columns{width_,          span_first_.data(), column_at_.data(),     column_weight_.data(),
                                run_end_.data(), pass_.data(),       column_shares_.data(), near_,
                                srgb_tables().encode, encode_steps};
    const auto draw_row = row_drawing(build_)->draw_row;
    // Phase by phase: each register's light at this distance from the three beams, then the
    // rows that lie there.
    for (std::size_t at = 0; at < row_order_.size();) {
        const int phase = rows_[std::size_t(row_order_[at])].phase;
        const float* profiles = &beams_[std::size_t(phase) * 3 * 256];
        for (int beam = 0; beam < 3; ++beam)
            for (int i = 0; i < 256; ++i)
                shares_[beam * 256 + i] = register_light_[i] * profiles[beam * 256 + register_level_[i]];
        for (; at < row_order_.size() && rows_[std::size_t(row_order_[at])].phase == phase; ++at) {
            const int y = row_order_[at];
            const Row& row = rows_[std::size_t(y)];
            rows::Row input{};
            for (int beam = 0; beam < 3; ++beam) {
                const bool shown = row.canvas_rows[beam] >= 0;
                input.beams[beam] = shown ? &shares_[beam * 256] : no_beam;
                input.lines[beam] = canvas + (shown ? std::size_t(row.canvas_rows[beam]) * frame_width : 0);
            }
            draw_row(columns, input, pixels + std::int64_t(y) * pitch);
        }
    }
}

bool row_build_available(RowBuild build) { return row_drawing(build) != nullptr; }

bool CrtPicture::use_rows(RowBuild build) {
    if (!row_build_available(build)) return false;
    build_ = build;
    return true;
}

void crt_encode(const float* linear, int count, std::uint8_t* levels, RowBuild build) {
    rows::Columns columns{};
    columns.encode = srgb_tables().encode;
    columns.encode_steps = encode_steps;
    const RowDrawing* drawing = row_drawing(build);
    (drawing ? drawing : row_drawing(RowBuild::best))->encode(columns, linear, count, levels);
}

}  // namespace platform::look
