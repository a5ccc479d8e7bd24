// The picture's look on a host: sharp (each canvas pixel a crisp block, as the hosts have
// always drawn it) or crt (the picture as a VGA monitor showed mode 0x13).
//
// The crt look is defined once, here: its parameters in one table (crt_parameters), the CPU
// drawing in look.cpp and the fragment shader's text in look_shader.cpp, both made from that
// table. All its arithmetic is in linear light:
//   - lines: the VGA scans each of the 200 rows twice, so the tube shows 400 lines; where a
//     line would take fewer than min_line_pixels device pixels, 200 lines (one per row), and
//     where even those would be too thin, the sharp look;
//   - each line is a beam with a Gaussian profile across it, wider where it is brighter
//     (beam_sigma_dark at black to beam_sigma_bright where the strongest of its three
//     colours is at full intensity), its light conserved: a wider beam is no brighter in all,
//     only less peaked. One width for all three colours keeps each pixel's hue. A device
//     pixel sees the beams of its own line and of the lines above and below;
//   - along a line, two neighbouring canvas pixels blend where the dot falls between them,
//     over 1 / horizontal_sharpness of a canvas pixel;
//   - an aperture grille in device pixels: stripes of red, green and blue, each letting
//     mask_dark of the other two colours through;
//   - a gain that gives back what the grille takes, so a large flat area keeps its light.
// The core never sees any of it: the hosts apply it to the frame they were handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::look {

enum class Look { sharp, crt };

// "sharp" or "crt".
const char* look_name(Look look);

// Called with a setting's value (CORVISHAM_LOOK, --look, ?look=). False for anything but
// "sharp" and "crt" (look is left alone).
bool look_from_name(const char* name, Look& look);

struct CrtParameters {
    double min_line_pixels;       // fewest device pixels a line may take before fewer lines
    double beam_sigma_dark;       // the beam's standard deviation in line pitches, at black
    double beam_sigma_bright;     // ... and at full intensity (linear in between)
    double horizontal_sharpness;  // the blend between two pixels spans 1/this of a pixel
    double mask_dark;             // what a grille stripe passes of the other two colours
};

// The grille's triad: a red, a green and a blue stripe, each one device pixel wide.
constexpr int mask_period = 3;

// The crt look's one table: the CPU drawing and the shader are both made from it.
constexpr CrtParameters crt_parameters{
    3.0,   // 400 lines from 1200 device pixels tall; 1080 shows 200 lines
    0.22,  // dark lines: thin, with a deep gap between them
    0.36,  // bright lines: wide enough to nearly close the gap
    2.0,
    0.70,
};

// The brightness the grille takes, given back: 1 / the grille's mean transmission.
constexpr double crt_gain(const CrtParameters& parameters) {
    return double(mask_period) / (1.0 + (mask_period - 1) * parameters.mask_dark);
}

// Called with the picture's height in device pixels: the beam lines the crt look draws there
// (400 or 200), or 0 where the picture is too small for them and the look is sharp.
int crt_line_count(int picture_height, const CrtParameters& parameters = crt_parameters);

// An sRGB byte in linear light, and back (rounded to the nearest byte).
double srgb_to_linear(std::uint8_t value);
std::uint8_t linear_to_srgb(double linear);

// The builds of the crt look's rows: the one the processor runs best, or (for tests) one by name.
enum class RowBuild { best, baseline, avx2 };

// Whether this processor (and this program's build) can draw rows with build.
bool row_build_available(RowBuild build);

// The crt look laid out for one picture size: per row its lines and beam tables, per column
// its blend. Made when the picture's size changes; draw reads it for every frame.
class CrtPicture {
public:
    // Called when the picture's size changes. False (and nothing to draw) where the size has
    // no crt lines; the caller draws the sharp look then.
    bool lay_out(int width, int height, const CrtParameters& parameters = crt_parameters);
    int lines() const { return lines_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws with build from now on (tests compare the builds). False, and unchanged, where unavailable.
    bool use_rows(RowBuild build);

    // Called for each frame: the 320 x 200 canvas bytes shown through the 256 registers as
    // they stand, drawn in the crt look into width x height pixels (0x00RRGGBB), pitch pixels
    // a row. Only after lay_out returned true.
    void draw(const std::uint8_t* canvas, const DacEntry* registers, std::uint32_t* pixels, int pitch);

    // Red, green, blue and a spare: one canvas pixel's light.
    using Lanes = float __attribute__((vector_size(16)));

private:
    struct Row {
        int canvas_rows[3];  // the canvas rows of the device row's own line and of the lines
                             // above and below it (-1 beyond the picture's edge)
        int phase;           // its place on its line: its beam tables, 256 for each of the
                             // three lines, indexed by the pixel's strongest sRGB byte
    };
    int width_ = 0;
    int height_ = 0;
    int lines_ = 0;
    std::vector<Row> rows_;
    std::vector<int> row_order_;  // the rows by phase: a phase's register tables made once
    std::vector<float> beams_;    // per phase, the beams' profiles there
    // Per half span of four device columns the canvas pixel its picks count from; per column
    // its blend's left pixel less that, and its weight; the grille's passes by the column's
    // stripe; per span the two pixels' shares of each column's light (see look_rows.h).
    std::vector<int> span_first_;
    std::vector<std::int32_t> column_at_;
    std::vector<float> column_weight_;
    std::vector<int> run_end_;  // per canvas pixel, the end of the columns that blend it with the next
    std::vector<float> pass_;
    std::vector<float> column_shares_;
    bool near_ = false;
    RowBuild build_ = RowBuild::best;
    Lanes register_light_[256];         // the registers being drawn, in linear light
    std::uint8_t register_level_[256];  // their strongest widened bytes
    Lanes shares_[3 * 256];             // per beam and register, its light at the phase drawn
};

// The crt look's sRGB encoding as draw computes it (not through linear_to_srgb): count
// values of linear light, never negative, above 1 counting as 1, to levels (with build's rows where available).
void crt_encode(const float* linear, int count, std::uint8_t* levels, RowBuild build = RowBuild::best);

// The crt look as one GLSL ES 1.00 fragment shader (for WebGL and OpenGL ES 2), with the
// parameters' values written into its text. It reads:
//   uniform sampler2D indices;  // 320 x 200, the canvas byte in the first channel
//   uniform sampler2D palette;  // 256 x 1, the DAC's colours as sRGB
//   uniform vec2 picture_origin;  // the picture's bottom-left corner in window coordinates
//   uniform vec2 picture_size;    // its width and height in device pixels
//   uniform float line_count;     // crt_line_count(height): 400 or 200
std::string crt_fragment_shader(const CrtParameters& parameters = crt_parameters);

}  // namespace platform::look
