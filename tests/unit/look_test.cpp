// The crt look on the CPU, checked on small synthetic frames against what a monitor shows:
// a flat field keeps its light, lines at their pitch and phase with gaps between them, no hue
// the frame does not have, the picture's symmetries, and the fallbacks by size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/frame_format.h"
#include "platform/look/look.h"

namespace {

using namespace platform::look;
using platform::frame_height;
using platform::frame_width;

using platform::DacEntry;

// A frame as the look is handed it: the canvas bytes and the 256 registers (6-bit levels).
struct Frame {
    std::vector<std::uint8_t> canvas = std::vector<std::uint8_t>(frame_width * frame_height, 0);
    std::array<DacEntry, 256> registers{};
};

// The whole canvas one colour.
Frame flat(DacEntry colour) {
    Frame frame;
    frame.registers[0] = colour;
    return frame;
}

std::array<double, 3> linear(std::uint32_t pixel) {
    return {srgb_to_linear(std::uint8_t(pixel >> 16)), srgb_to_linear(std::uint8_t(pixel >> 8)),
            srgb_to_linear(std::uint8_t(pixel))};
}

// A register's colour as the VGA shows it, in linear light.
std::array<double, 3> linear(DacEntry colour) {
    const platform::Rgb8 shown = platform::widened(colour);
    return {srgb_to_linear(shown.red), srgb_to_linear(shown.green), srgb_to_linear(shown.blue)};
}

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture draw_crt(const Frame& frame, int width, int height, RowBuild build,
                 const CrtParameters& parameters = crt_parameters) {
    CrtPicture look;
    EXPECT_TRUE(look.use_rows(build));
    EXPECT_TRUE(look.lay_out(width, height, parameters)) << width << " x " << height;
    Picture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), 0xDEADBEEF)};
    look.draw(frame.canvas.data(), frame.registers.data(), picture.pixels.data(), width);
    return picture;
}

// The mean linear light of each colour over rows [top, bottom) and columns [left, right).
std::array<double, 3> mean_light(const Picture& picture, int left, int top, int right, int bottom) {
    std::array<double, 3> sum{};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const auto light = linear(picture.at(x, y));
            for (int c = 0; c < 3; ++c) sum[c] += light[c];
        }
    for (double& s : sum) s /= double(right - left) * double(bottom - top);
    return sum;
}

double row_light(const Picture& picture, int y) {
    const auto light = mean_light(picture, 0, y, picture.width, y + 1);
    return light[0] + light[1] + light[2];
}

CrtParameters without_grille() {
    CrtParameters parameters = crt_parameters;
    parameters.mask_dark = 1.0;
    return parameters;
}

const char* build_name(RowBuild build) { return build == RowBuild::avx2 ? "avx2" : "baseline"; }

// The drawing's properties, checked on each build of its rows that this processor runs.
class CrtLook : public testing::TestWithParam<RowBuild> {
protected:
    void SetUp() override {
        if (!row_build_available(GetParam())) GTEST_SKIP() << "no " << build_name(GetParam()) << " rows here";
    }
    Picture crt(const Frame& frame, int width, int height, const CrtParameters& parameters = crt_parameters) const {
        return draw_crt(frame, width, height, GetParam(), parameters);
    }
};

INSTANTIATE_TEST_SUITE_P(Rows, CrtLook, testing::Values(RowBuild::baseline, RowBuild::avx2),
                         [](const testing::TestParamInfo<RowBuild>& build) { return build_name(build.param); });

TEST(Look, NamesAreSharpAndCrt) {
    Look look = Look::crt;
    EXPECT_TRUE(look_from_name("sharp", look));
    EXPECT_EQ(look, Look::sharp);
    EXPECT_TRUE(look_from_name("crt", look));
    EXPECT_EQ(look, Look::crt);
    for (const char* wrong : {"CRT", "", "crt ", "sharpest", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(look_from_name(wrong, look)) << (wrong ? wrong : "(null)");
        EXPECT_EQ(look, Look::crt);
    }
    EXPECT_STREQ(look_name(Look::sharp), "sharp");
    EXPECT_STREQ(look_name(Look::crt), "crt");
}

TEST(CrtLook, FourHundredLinesWhereTheyAreThickEnoughThenTwoHundredThenSharp) {
    const struct {
        int height, lines;
    } cases[] = {
        {2160, 400}, {1200, 400},  // three device pixels a line and more: the double scan
        {1199, 200}, {1080, 200},  // 1080 would give 2.7 a line: one line per canvas row
        {720, 200},  {600, 200},
        {599, 0},    {480, 0},     {240, 0},  // too small for lines: sharp
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crt_line_count(c.height), c.lines) << c.height;
        CrtPicture look;
        EXPECT_EQ(look.lay_out(c.height * 4 / 3, c.height), c.lines != 0) << c.height;
        EXPECT_EQ(look.lines(), c.lines) << c.height;
    }
}

TEST_P(CrtLook, ALargeFlatAreaKeepsItsLightWithinATenth) {
    const DacEntry colours[] = {
        {63, 63, 63}, {42, 42, 42}, {21, 21, 21}, {5, 5, 5}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 42, 15},
    };
    const struct {
        int width, height;
    } sizes[] = {{1600, 1200}, {1440, 1080}, {960, 720}, {1013, 760}, {300, 1200}};  // fewer columns than pixels
    for (const auto size : sizes)
        for (const DacEntry colour : colours) {
            const Picture picture = crt(flat(colour), size.width, size.height);
            // Away from the edges, where the lines beyond the picture are missing.
            const auto light = mean_light(picture, size.width / 8, size.height / 8, size.width * 7 / 8,
                                          size.height * 7 / 8);
            const auto sharp = linear(colour);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(light[c], sharp[c], 0.1 * sharp[c] + 1e-4)
                    << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue) << " colour " << c << " at " << size.width << " x "
                    << size.height;
        }
}

TEST_P(CrtLook, RowsAreBrightestAtTheirLinesCentresAndDarkestBetween) {
    const struct {
        int width, height, lines;
    } sizes[] = {{1600, 1200, 400}, {1440, 1080, 200}, {960, 720, 200}, {1013, 760, 200}};
    for (const auto size : sizes) {
        const Picture picture = crt(flat({30, 30, 30}), size.width, size.height);
        ASSERT_EQ(crt_line_count(size.height), size.lines);
        // Each row's distance from its line's centre, in line pitches, and its light: the
        // nearer the centre, the brighter (to within a byte's rounding).
        std::vector<std::pair<double, double>> rows;
        for (int y = 2; y < size.height - 2; ++y) {
            const double v = (y + 0.5) * size.lines / size.height;
            rows.push_back({std::fabs(v - std::floor(v) - 0.5), row_light(picture, y)});
        }
        std::sort(rows.begin(), rows.end());
        for (std::size_t i = 1; i < rows.size(); ++i)
            ASSERT_LE(rows[i].second, rows[i - 1].second + 0.01)
                << size.width << " x " << size.height << ": a row " << rows[i].first << " from its centre";
        // Local maxima: one per line, so the pitch is height / lines.
        std::vector<double> profile;
        for (int y = 0; y < size.height; ++y) profile.push_back(row_light(picture, y));
        int maxima = 0;
        for (int y = 1; y < size.height - 1; ++y)
            if (profile[std::size_t(y)] > profile[std::size_t(y) - 1] && profile[std::size_t(y)] >= profile[std::size_t(y) + 1])
                ++maxima;
        EXPECT_EQ(maxima, size.lines) << size.width << " x " << size.height;
    }
    // Three device rows a line: the middle one is the line's centre, the other two alike.
    const Picture picture = crt(flat({30, 30, 30}), 1600, 1200);
    for (int y = 30; y < 60; y += 3) {
        EXPECT_GT(row_light(picture, y + 1), row_light(picture, y) * 1.2) << y;
        EXPECT_NEAR(row_light(picture, y), row_light(picture, y + 2), 1e-9) << y;
    }
}

TEST_P(CrtLook, GapsAreDeepForDarkLinesAndNarrowerForBrightOnes) {
    // The gap's depth: the light of the rows farthest from a line's centre over the centre's.
    const auto gap = [this](DacEntry colour, int width, int height) {
        const Picture picture = crt(flat(colour), width, height);
        double nearest = 1, farthest = 0, centre = 0, edge = 0;
        const int lines = crt_line_count(height);
        for (int y = height / 4; y < height * 3 / 4; ++y) {
            const double v = (y + 0.5) * lines / height;
            const double distance = std::fabs(v - std::floor(v) - 0.5);
            if (distance < nearest) nearest = distance, centre = row_light(picture, y);
            if (distance > farthest) farthest = distance, edge = row_light(picture, y);
        }
        return edge / centre;
    };
    for (const auto& size : {std::pair{1600, 1200}, std::pair{1440, 1080}}) {
        const double dark = gap({15, 15, 15}, size.first, size.second);
        const double bright = gap({63, 63, 63}, size.first, size.second);
        EXPECT_LT(dark, 0.5) << size.first;
        EXPECT_GT(bright, dark + 0.2) << size.first;
        EXPECT_LT(bright, 0.95) << size.first;  // still a line, even at full white
    }
}

TEST_P(CrtLook, EveryPixelIsAMixOfTheFramesColoursWithTheGrilleLeftOut) {
    // Two colours in blocks: with no grille, each dot is light of those two colours only,
    // a + b of them in linear light with a, b >= 0, whatever the beam and blend made of them.
    const DacEntry colour_a{50, 15, 5}, colour_b{8, 22, 40};
    Frame frame;
    frame.registers[1] = colour_a;
    frame.registers[2] = colour_b;
    std::mt19937 random(7);
    for (int y = 0; y < frame_height; y += 2)
        for (int x = 0; x < frame_width; x += 3) {
            const std::uint8_t colour = random() % 2 ? 1 : 2;
            for (int i = 0; i < 6; ++i)
                if (x + i % 3 < frame_width) frame.canvas[std::size_t((y + i / 3) * frame_width + x + i % 3)] = colour;
        }
    const Picture picture = crt(frame, 1440, 1080, without_grille());
    const auto a = linear(colour_a), b = linear(colour_b);
    // Least squares for light = p a + q b.
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2], det = aa * bb - ab * ab;
    for (int y = 0; y < picture.height; y += 7)
        for (int x = 0; x < picture.width; ++x) {
            const auto light = linear(picture.at(x, y));
            const double la = light[0] * a[0] + light[1] * a[1] + light[2] * a[2];
            const double lb = light[0] * b[0] + light[1] * b[1] + light[2] * b[2];
            const double p = (la * bb - lb * ab) / det, q = (lb * aa - la * ab) / det;
            ASSERT_GE(p, -0.01) << x << ", " << y;
            ASSERT_GE(q, -0.01) << x << ", " << y;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(light[c], p * a[c] + q * b[c], 0.004 + 0.02 * light[c]) << x << ", " << y << " colour " << c;
        }
}

TEST_P(CrtLook, MirroringTheFrameMirrorsThePicture) {
    Frame frame;
    std::mt19937 random(11);
    for (auto& pixel : frame.canvas) pixel = std::uint8_t(random());
    for (auto& colour : frame.registers)
        colour = {std::uint8_t(random() & 63), std::uint8_t(random() & 63), std::uint8_t(random() & 63)};
    const auto mirrored = [&](bool across) {
        Frame out = frame;
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x)
                out.canvas[std::size_t(y * frame_width + x)] =
                    across ? frame.canvas[std::size_t(y * frame_width + frame_width - 1 - x)]
                           : frame.canvas[std::size_t((frame_height - 1 - y) * frame_width + x)];
        return out;
    };
    const auto close = [](std::uint32_t p, std::uint32_t q) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)) > 1) return false;
        return true;
    };
    // Upside down, grille and all (the grille runs down the columns); left to right without
    // the grille, whose stripes run red, green, blue from the left.
    for (const auto& size : {std::pair{1600, 1200}, std::pair{1013, 760}}) {
        const int w = size.first, h = size.second;
        const Picture upright = crt(frame, w, h), flipped = crt(mirrored(false), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_TRUE(close(upright.at(x, y), flipped.at(x, h - 1 - y))) << w << ": " << x << ", " << y;
        const Picture plain = crt(frame, w, h, without_grille()), turned = crt(mirrored(true), w, h, without_grille());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_TRUE(close(plain.at(x, y), turned.at(w - 1 - x, y))) << w << ": " << x << ", " << y;
    }
}

TEST_P(CrtLook, TheGrilleIsInDevicePixelsAndItsGainGivesBackWhatItTakes) {
    const Picture picture = crt(flat({32, 32, 32}), 1600, 1200);
    const int y = 601;  // a line's centre
    for (int x = 30; x < 60; ++x) {
        const auto light = linear(picture.at(x, y));
        const int stripe = x % mask_period;
        for (int c = 0; c < 3; ++c) {
            if (c == stripe) continue;
            EXPECT_NEAR(light[c] / light[stripe], crt_parameters.mask_dark, 0.02) << x;
        }
    }
    EXPECT_NEAR(crt_gain(crt_parameters) * (1 + 2 * crt_parameters.mask_dark) / 3, 1.0, 1e-12);
}

TEST_P(CrtLook, ItsEncodingIsTheExactCurveRoundedOneWayOrTheOther) {
    // Every 251st float from 0 to 1.5 (light above 1 counts as 1), against sRGB's curve.
    std::vector<float> linear;
    for (std::uint32_t bits = 0; bits <= 0x3FC00000u; bits += 251) linear.push_back(std::bit_cast<float>(bits));
    linear.push_back(1.0f);
    std::vector<std::uint8_t> levels(linear.size());
    crt_encode(linear.data(), int(linear.size()), levels.data(), GetParam());
    for (std::size_t i = 0; i < linear.size(); ++i) {
        const double x = std::min(double(linear[i]), 1.0);
        const double exact = 255 * (x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
        ASSERT_LT(std::fabs(levels[i] - exact), 1.0) << linear[i];
    }
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels.back(), 255);
}

TEST(CrtLook, TheTwoBuildsOfTheRowsDrawTheSameWithinALevel) {
    if (!row_build_available(RowBuild::avx2)) GTEST_SKIP() << "no avx2 rows here";
    // Random bytes through random registers, and a ramp of every grey the registers show.
    Frame noise, ramp;
    std::mt19937 random(5);
    for (auto& pixel : noise.canvas) pixel = std::uint8_t(random());
    for (auto& colour : noise.registers)
        colour = {std::uint8_t(random() & 63), std::uint8_t(random() & 63), std::uint8_t(random() & 63)};
    for (int i = 0; i < 64; ++i) ramp.registers[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) ramp.canvas[std::size_t(y * frame_width + x)] = std::uint8_t((x / 5 + y / 50) % 64);
    for (const auto& size : {std::pair{1440, 1080}, std::pair{1600, 1200}, std::pair{300, 1200}})
        for (const Frame* frame : {&noise, &ramp}) {
            const int w = size.first, h = size.second;
            const Picture baseline = draw_crt(*frame, w, h, RowBuild::baseline), avx2 = draw_crt(*frame, w, h, RowBuild::avx2);
            int most = 0;
            for (std::size_t i = 0; i < baseline.pixels.size(); ++i)
                for (int shift : {0, 8, 16, 24}) {
                    const int d = std::abs(int((baseline.pixels[i] >> shift) & 255) - int((avx2.pixels[i] >> shift) & 255));
                    most = std::max(most, d);
                }
            EXPECT_LE(most, 1) << w << " x " << h << (frame == &noise ? " noise" : " ramp");
        }
}

TEST(CrtLook, TheShaderCarriesTheTablesValues) {
    const std::string text = crt_fragment_shader();
    EXPECT_EQ(text.rfind("#version 100\n", 0), 0u);
    for (const char* name : {"beam_sigma_dark", "beam_sigma_bright", "horizontal_sharpness", "mask_dark", "gain"})
        EXPECT_NE(text.find(std::string("const float ") + name + " = "), std::string::npos) << name;
    // Another table, another text; whole numbers written as GLSL's floats.
    CrtParameters other = crt_parameters;
    other.mask_dark = 0.5;
    other.horizontal_sharpness = 3;
    const std::string changed = crt_fragment_shader(other);
    EXPECT_NE(changed.find("const float mask_dark = 0.5;"), std::string::npos);
    EXPECT_NE(changed.find("const float gain = 1.5;"), std::string::npos);
    EXPECT_NE(changed.find("const float horizontal_sharpness = 3.0;"), std::string::npos);
}

}  // namespace
