// The crt look's cost a frame on the CPU, beside the sharp scale of the same frame and the
// floor under both: the picture's bytes written once, at memory speed (a memset of the
// window's pixels; any drawing writes every one of them at least once).
//
// The frame is advert's show loop picture: the crt look draws it from the canvas and the
// registers, the sharp scale from the frame converted to xRGB8888 (as the window draws them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "advert/advert.h"
#include "common/random.h"
#include "display/display.h"
#include "palette/fades.h"
#include "platform/headless/headless.h"
#include "platform/host/frame.h"
#include "platform/look/look.h"
#include "platform/window/picture_scale.h"

namespace {

std::uint32_t frame_pixels[platform::frame_width * platform::frame_height];
std::vector<std::uint32_t> window_pixels(std::size_t(2880) * 2160);

void make_frame() {
    static bool made = false;
    if (made) return;
    platform::headless::Options options;
    options.frame_limit = std::numeric_limits<std::uint64_t>::max();
    platform::headless::reset(options);
    display::set_video_mode(display::graphics_mode);
    common::seed_random_source();
    advert::build_picture();
    palette::fade_in_palette();
    platform::host::convert_frame_xrgb8888(platform::video_memory, platform::dac_registers, frame_pixels);
    made = true;
}

void crt_look(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    make_frame();
    platform::look::CrtPicture look;
    if (!look.lay_out(width, height)) {
        state.SkipWithError("no crt lines at this size");
        return;
    }
    for (auto _ : state) {
        look.draw(platform::video_memory, platform::dac_registers, window_pixels.data(), width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}

// The sharp look at the same size, as the window draws it.
platform::window::ScaleAxis scale_columns;
platform::window::ScaleAxis scale_rows;
std::uint32_t scale_scratch[platform::window::scale_scratch_pixels];

void sharp_look(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    make_frame();
    platform::window::build_scale_axis(platform::frame_width, width, scale_columns);
    platform::window::build_scale_axis(platform::frame_height, height, scale_rows);
    for (auto _ : state) {
        platform::window::scale_picture(frame_pixels, platform::frame_width, scale_columns, scale_rows,
                                        window_pixels.data(), width, scale_scratch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}

void floor_picture_bytes(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0) * state.range(1)) * 4;
    for (auto _ : state) {
        std::memset(window_pixels.data(), int(state.iterations() & 0xFF), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

// The layout, made once a resize.
void crt_lay_out(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        platform::look::CrtPicture look;
        benchmark::DoNotOptimize(look.lay_out(width, height));
    }
}

}  // namespace

BENCHMARK(crt_look)->Args({1440, 1080})->Args({1600, 1200})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(sharp_look)->Args({1440, 1080})->Args({1600, 1200})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(floor_picture_bytes)->Args({1440, 1080})->Args({1600, 1200})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(crt_lay_out)->Args({1440, 1080})->Args({1013, 760})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
