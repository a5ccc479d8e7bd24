// The crt look as a GLSL ES 1.00 fragment shader: the same arithmetic as CrtPicture, per
// device pixel, with the parameters' values written into the text.
#include <cstdio>
#include <cstring>

#include "platform/look/look.h"
#include "platform/platform.h"

namespace platform::look {

namespace {

constexpr const char* shader_body = R"(
uniform sampler2D indices;
uniform sampler2D palette;
uniform vec2 picture_origin;
uniform vec2 picture_size;
uniform float line_count;

vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 to_srgb(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

// The canvas pixel at column, row through the palette, in linear light.
vec3 canvas_light(float column, float row) {
    float index = texture2D(indices, vec2((column + 0.5) / frame_width, (row + 0.5) / frame_height)).r;
    return to_linear(texture2D(palette, vec2((floor(index * 255.0 + 0.5) + 0.5) / 256.0, 0.5)).rgb);
}

// A beam of colour c at distance d (line pitches): wider where its strongest colour is
// brighter, its light kept.
vec3 beam(vec3 c, float d) {
    float sigma = beam_sigma_dark + (beam_sigma_bright - beam_sigma_dark) * max(c.r, max(c.g, c.b));
    return c * (exp(-0.5 * d * d / (sigma * sigma)) / (sigma * 2.5066282746310002));
}

// Line line's light at distance d, blended between canvas columns left and left + 1.
vec3 line_light(float line, float d, float left, float weight) {
    float row = floor((line + 0.5) * frame_height / line_count);
    vec3 a = beam(canvas_light(left, row), d);
    vec3 b = beam(canvas_light(min(left + 1.0, frame_width - 1.0), row), d);
    return mix(a, b, weight);
}

void main() {
    vec2 at = gl_FragCoord.xy - picture_origin;
    float y = picture_size.y - at.y;  // from the top, at the device row's centre
    float v = y * line_count / picture_size.y;
    float line = floor(v);
    float d = v - line - 0.5;

    float u = at.x * frame_width / picture_size.x - 0.5;
    float left = floor(u);
    float weight = clamp((u - left - 0.5) * horizontal_sharpness + 0.5, 0.0, 1.0);
    if (left < 0.0) {
        left = 0.0;
        weight = 0.0;
    }
    left = min(left, frame_width - 1.0);

    vec3 light = line_light(line, d, left, weight);
    if (line >= 1.0) light += line_light(line - 1.0, 1.0 + d, left, weight);
    if (line + 1.0 < line_count) light += line_light(line + 1.0, 1.0 - d, left, weight);
    float stripe = mod(floor(at.x), 3.0);
    vec3 pass = mix(vec3(mask_dark), vec3(1.0), vec3(equal(vec3(stripe), vec3(0.0, 1.0, 2.0))));
    gl_FragColor = vec4(to_srgb(clamp(light * pass * gain, 0.0, 1.0)), 1.0);
}
)";

}  // namespace

// The parameters are fixed in the returned text, so changing one takes a new text and a new
// compile; the uniforms are still the caller's to set.
std::string crt_fragment_shader(const CrtParameters& parameters) {
    std::string text = "#version 100\nprecision highp float;\n";
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"beam_sigma_dark", parameters.beam_sigma_dark},
        {"beam_sigma_bright", parameters.beam_sigma_bright},
        {"horizontal_sharpness", parameters.horizontal_sharpness},
        {"mask_dark", parameters.mask_dark},
        {"gain", crt_gain(parameters)},
        {"frame_width", double(frame_width)},  // the canvas's size, the seam's
        {"frame_height", double(frame_height)},
    };
    // Each name must match the body's spelling exactly. No constant refers to another, so their
    // order is free.
    for (const auto& constant : constants) {
        // A float literal in GLSL ES needs its point: 2.0, not 2.
        char value[40];
        // Nine significant digits are enough to identify any 32-bit float, and even with sign and
        // exponent they fit the buffer easily.
        std::snprintf(value, sizeof value, "%.9g", constant.value);
        // 320 prints as "320" and becomes 320.0, while 0.25 stays as it is. The search includes e
        // because 1e-05 is already a float literal and a suffix would make it malformed.
        text += std::string("const float ") + constant.name + " = " + value +
                (std::strpbrk(value, ".e") ? "" : ".0") + ";\n";
    }
    // The body goes last because GLSL needs names declared before use, just as #version has to
    // lead the text.
    return text + shader_body;
}

}  // namespace platform::look
