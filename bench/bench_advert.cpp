// Benchmarks of advert's picture build, its parts and its palette work, each beside its floor.
//
// Everything runs on the headless machine, whose wait_retrace_end only counts a frame, so the
// palette benchmarks time the register work itself. After the runs a table gives each
// operation's time, its floor's time and their ratio against the targets.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/random.h"
#include "display/display.h"
#include "floor.h"
#include "landscape/landscape.h"
#include "landscape/tile.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "palette/fades.h"
#include "palette/rotation.h"
#include "advert/advert.h"
#include "platform/headless/headless.h"
#include "platform/host/frame.h"
#include "platform/window/picture_scale.h"
#include "support/draw_count.h"

namespace {

using palette::fade_steps;

// A fresh headless machine in graphics mode. The frame limit is lifted, since the palette
// benchmarks wait for millions of virtual retraces outside any run.
void enter_graphics() {
    platform::headless::Options options;
    options.frame_limit = std::numeric_limits<std::uint64_t>::max();
    platform::headless::reset(options);
    display::set_video_mode(display::graphics_mode);
}


// The draws and the lettering writes of one build. Lettering pixels are counted once each
// (logo value 1 in its rows, every strip pixel), so the floor is, if anything, too low.
bench_floor::BuildCounts measure_build() {
    enter_graphics();
    common::seed_random_source();
    const std::uint32_t first_seed = common::random_seed;
    advert::build_picture();
    bench_floor::BuildCounts counts{};
    counts.draws = test_support::draws_between(first_seed, common::random_seed);
    constexpr int shift = int(landscape::recentre_shift_columns);
    for (int y = 0; y < display::screen_height; ++y) {
        for (int x = 0; x < display::screen_width; ++x) {
            const std::uint8_t value = display::get_pixel(display::CanvasOffset(y * display::screen_width + x));
            const bool strip =
                (x >= lettering::left_strip_first_column && x <= lettering::left_strip_last_column) ||
                (x >= lettering::right_strip_first_column && x <= lettering::right_strip_last_column);
            const bool logo = y >= lettering::logo_top_row && y <= lettering::logo_bottom_row &&
                              x >= lettering::logo_first_column + shift &&
                              x <= lettering::logo_last_column + shift && value == lettering::logo_colour;
            if ((strip && value != 0) || logo) ++counts.lettering_writes;
        }
    }
    return counts;
}

bench_floor::BuildCounts build_counts;

// ---- The system's operations --------------------------------------------------------------

void picture_build(benchmark::State& state) {
    enter_graphics();
    for (auto _ : state) {
        advert::build_picture();
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = build_counts.draws;
}

// The first tile of the landscape from its seeded corners, its interior cleared each time so
// that every run reads the same undrawn outside pixels.
void clear_first_tile() {
    constexpr int side = int(landscape::tile_side);
    for (int y = 0; y <= side; ++y) {
        const int row = y * display::screen_width;
        const int from = (y == 0 || y == side) ? 1 : 0;
        const int to = (y == 0 || y == side) ? side - 1 : side + 1;
        std::memset(platform::video_memory + row + from, 0, std::size_t(to - from));
    }
}

void subdivide_tile(benchmark::State& state) {
    enter_graphics();
    common::seed_random_source();
    landscape::seed_tile_corners();
    const std::uint32_t seed = common::random_seed;
    for (auto _ : state) {
        clear_first_tile();
        common::random_seed = seed;
        landscape::subdivide_tile(landscape::tile_corners(0), landscape::intro_rule);
        benchmark::ClobberMemory();
    }
}

void blur_landscape(benchmark::State& state) {
    enter_graphics();
    common::seed_random_source();
    landscape::seed_tile_corners();
    landscape::grow_tiles();
    landscape::smooth_seams();
    for (auto _ : state) {
        landscape::blur_landscape();
        benchmark::ClobberMemory();
    }
}

void rotate_palette(benchmark::State& state) {
    enter_graphics();
    display::load_ramp_palette(display::MiddleRamp::green);
    for (auto _ : state) {
        palette::rotate_palette();
        benchmark::ClobberMemory();
    }
}

// The whole fade-in, 64 steps of raising pass, rotation, logo level and target rotation; the
// table divides by 64. Loading and capturing the palette before each fade is not timed.
void fade_in_palette(benchmark::State& state) {
    enter_graphics();
    for (auto _ : state) {
        state.PauseTiming();
        display::load_ramp_palette(display::MiddleRamp::green);
        palette::capture_and_blank_palette();
        state.ResumeTiming();
        palette::fade_in_palette();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * fade_steps);
}

std::uint32_t frame_pixels[platform::frame_width * platform::frame_height];

void convert_frame(benchmark::State& state) {
    enter_graphics();
    advert::build_picture();
    palette::fade_in_palette();
    for (auto _ : state) {
        platform::host::convert_frame_xrgb8888(platform::video_memory, platform::dac_registers,
                                             frame_pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(sizeof frame_pixels));
}

// The window's second step after the conversion: the frame scaled to the picture's size,
// 4:3, straight into the window's pixels. Sizes: the default window on a 1920 x 1080 desktop
// (960 x 720) and that desktop in fullscreen (1440 x 1080), the default window on a 3840 x 2160
// desktop (2240 x 1680) and that desktop in fullscreen (2880 x 2160).
platform::window::ScaleAxis scale_columns;
platform::window::ScaleAxis scale_rows;
std::uint32_t scale_scratch[platform::window::scale_scratch_pixels];
std::uint32_t window_pixels[2880 * 2160];

void scale_frame(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    platform::window::build_scale_axis(platform::frame_width, width, scale_columns);
    platform::window::build_scale_axis(platform::frame_height, height, scale_rows);
    enter_graphics();
    advert::build_picture();
    palette::fade_in_palette();
    platform::host::convert_frame_xrgb8888(platform::video_memory, platform::dac_registers,
                                         frame_pixels);
    for (auto _ : state) {
        platform::window::scale_picture(frame_pixels, platform::frame_width, scale_columns, scale_rows,
                                        window_pixels, width, scale_scratch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 4);
}

// ---- Their floors -------------------------------------------------------------------------

void floor_picture_build(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_floor::picture_build(build_counts));
}

void floor_draws(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_floor::draws(build_counts.draws));
}

void floor_subdivide_tile(benchmark::State& state) {
    for (auto _ : state) {
        clear_first_tile();
        benchmark::DoNotOptimize(bench_floor::tile());
    }
}

void floor_blur_landscape(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_floor::updates(bench_floor::blur_updates));
}

void floor_rotate_palette(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_floor::rotate_palette());
}

void floor_fade_in_palette(benchmark::State& state) {
    for (auto _ : state)
        for (int s = 0; s < fade_steps; ++s) benchmark::DoNotOptimize(bench_floor::fade_step());
    state.SetItemsProcessed(state.iterations() * fade_steps);
}

void floor_convert_frame(benchmark::State& state) {
    // The faded-in picture's canvas and registers, as convert_frame converts.
    enter_graphics();
    advert::build_picture();
    palette::fade_in_palette();
    static_assert(sizeof(platform::DacEntry) == 3);
    const auto* register_bytes = reinterpret_cast<const std::uint8_t*>(platform::dac_registers);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench_floor::frame(platform::video_memory, register_bytes, frame_pixels));
    state.SetBytesProcessed(state.iterations() * std::int64_t(sizeof frame_pixels));
}

// The least a scaled frame costs: every window pixel written once.
void floor_scale_frame(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0) * state.range(1)) * 4;
    for (auto _ : state) {
        std::memset(window_pixels, int(state.iterations() & 0xFF), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

// ---- The table of ratios ------------------------------------------------------------------

struct Comparison {
    const char* name;
    const char* floor;
    double per;          // the operation's iterations divide by this for the figure shown
    const char* shown;   // what one shown figure is
    double target_ns;    // 0: no time target
    double target_ratio;  // 0: no ratio target
};

constexpr Comparison comparisons[] = {
    {"picture_build", "floor_picture_build", 1, "seeding to lettering", 1e6, 3},
    {"subdivide_tile", "floor_subdivide_tile", 1, "one 65 x 65 tile", 0, 0},
    {"blur_landscape", "floor_blur_landscape", 1, "200,980 updates", 0, 0},
    {"rotate_palette", "floor_rotate_palette", 1, "one rotation", 0, 0},
    {"fade_in_palette", "floor_fade_in_palette", fade_steps, "one fade-in step", 0, 0},
    {"convert_frame", "floor_convert_frame", 1, "320 x 200 to XRGB8888", 50e3, 0},
    {"scale_frame/960/720", "floor_scale_frame/960/720", 1, "to 960 x 720", 0, 0},
    {"scale_frame/1440/1080", "floor_scale_frame/1440/1080", 1, "to 1440 x 1080", 0, 0},
    {"scale_frame/2240/1680", "floor_scale_frame/2240/1680", 1, "to 2240 x 1680", 0, 0},
    {"scale_frame/2880/2160", "floor_scale_frame/2880/2160", 1, "to 2880 x 2160", 0, 0},
};

// Keeps each benchmark's median (or its only run) in nanoseconds while printing as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                nanoseconds[run.run_name.function_name +
                            (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime() * nanoseconds_per(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double nanoseconds_per(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1;
        }
    }
};

void print_microseconds(double ns) { std::printf("%12.3f", ns / 1e3); }

void print_table(const std::map<std::string, double>& times) {
    std::printf("\n%-22s %-22s %12s %12s %7s  %s\n", "operation", "one figure is", "time us",
                "floor us", "ratio", "target");
    for (const Comparison& c : comparisons) {
        const auto time = times.find(c.name);
        const auto floor = times.find(c.floor);
        if (time == times.end()) continue;
        const double ns = time->second / c.per;
        std::printf("%-22s %-22s", c.name, c.shown);
        print_microseconds(ns);
        double ratio = 0;
        if (floor != times.end()) {
            const double floor_ns = floor->second / c.per;
            ratio = ns / floor_ns;
            print_microseconds(floor_ns);
            std::printf(" %6.2fx", ratio);
        } else {
            std::printf("%12s %7s", "-", "-");
        }
        std::string target;
        bool met = true;
        if (c.target_ns > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "under %g us", c.target_ns / 1e3);
            target = text;
            met = met && ns < c.target_ns;
        }
        if (c.target_ratio > 0 && floor != times.end()) {
            char text[48];
            std::snprintf(text, sizeof text, "%swithin %gx of floor", target.empty() ? "" : ", ",
                          c.target_ratio);
            target += text;
            met = met && ratio <= c.target_ratio;
        }
        if (!target.empty()) std::printf("  %s: %s", target.c_str(), met ? "met" : "MISSED");
        std::printf("\n");
    }
    const auto draws = times.find("floor_draws");
    const auto floor = times.find("floor_picture_build");
    if (draws != times.end() && floor != times.end())
        std::printf("\nThe build's %" PRIu32 " draws alone take %.3f us, %.0f%% of its floor.\n",
                    build_counts.draws, draws->second / 1e3, 100 * draws->second / floor->second);
    std::printf("Build counts: %" PRIu32 " draws, %" PRIu32 " lettering writes.\n",
                build_counts.draws, build_counts.lettering_writes);
}

}  // namespace

int main(int argc, char** argv) {
    // Five repetitions, reported by their median, unless the command line says otherwise.
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    build_counts = measure_build();

    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
    };
    const Entry entries[] = {
        {"picture_build", picture_build},
        {"floor_picture_build", floor_picture_build},
        {"floor_draws", floor_draws},
        {"subdivide_tile", subdivide_tile},
        {"floor_subdivide_tile", floor_subdivide_tile},
        {"blur_landscape", blur_landscape},
        {"floor_blur_landscape", floor_blur_landscape},
        {"rotate_palette", rotate_palette},
        {"floor_rotate_palette", floor_rotate_palette},
        {"fade_in_palette", fade_in_palette},
        {"floor_fade_in_palette", floor_fade_in_palette},
        {"convert_frame", convert_frame},
        {"floor_convert_frame", floor_convert_frame},
    };
    for (const Entry& entry : entries)
        benchmark::RegisterBenchmark(entry.name, entry.function)->Unit(benchmark::kMicrosecond);
    for (auto* scaling : {benchmark::RegisterBenchmark("scale_frame", scale_frame),
                          benchmark::RegisterBenchmark("floor_scale_frame", floor_scale_frame)})
        scaling->Args({960, 720})->Args({1440, 1080})->Args({2240, 1680})->Args({2880, 2160})
            ->Unit(benchmark::kMicrosecond);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_table(reporter.nanoseconds);
    benchmark::Shutdown();
    return 0;
}
