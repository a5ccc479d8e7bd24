// seed-domain: advert's picture built for every time of day (8,640,000 seeds), or every Nth,
// each checked against the build's invariants, and all of them told apart by a 64-bit hash.
//   seed-domain [--stride N] [--workers N]
// Checked for each seed: the 48 seeding draws, fresh seeds in 2..255 and copies within -2..+2
// of their source, every other byte still 0; growth, seam smoothing and blur writing nothing
// outside the landscape and keeping the seeded corners (the outer four through the blur);
// the logo, recentring and the strips exactly as drawn alone; the steps together the same
// picture as build_picture. Then no two pictures may be equal: the hashes are sorted, and
// two equal hashes are rebuilt and compared byte for byte.
//
// The core keeps its state in globals, one machine per process, so the seeds are shared out
// among worker processes (fork), which write their hashes into one shared mapping. Prints
// the seeds, the draws per build (least and most), the duplicates (none) and a digest of
// every picture in the order of the times of day, and exits 0, or prints the first failure
// and exits 1. A change that must leave the pictures alone leaves the digest as it was.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "advert/advert.h"
#include "common/random.h"
#include "display/display.h"
#include "landscape/landscape.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "palette/fades.h"
#include "platform/headless/headless.h"
#include "support/draw_count.h"
#include "support/seedings.h"

namespace {

using platform::video_memory;
using Canvas = std::uint8_t[65536];

constexpr std::uint32_t times_of_day = 24u * 60 * 60 * 100;
constexpr unsigned picture_bytes = 64000;
constexpr unsigned least_draws = 48 + 12 * 6825;

constexpr unsigned at(unsigned x, unsigned y) { return y * 320 + x; }
bool in_landscape(unsigned offset) { return offset < 64000 && offset % 320 < 260 && offset / 320 < 195; }

// The checks compare whole buffers, and only where they differ look for the first byte that
// does, so that a build's checks cost little beside the build.
const Canvas zeros{};

// The first offset in from..to (exclusive) where a and b differ, or -1.
long first_difference(const std::uint8_t* a, const std::uint8_t* b, unsigned from = 0, unsigned to = 65536) {
    if (std::memcmp(a + from, b + from, to - from) == 0) return -1;
    for (unsigned offset = from; offset < to; ++offset)
        if (a[offset] != b[offset]) return long(offset);
    return -1;
}

// The first non-zero byte outside the landscape (right of column 259, below row 194, the
// hidden tail), or -1.
long first_outside_landscape(const std::uint8_t* canvas) {
    bool clear = std::memcmp(canvas + at(0, 195), zeros, 65536 - at(0, 195)) == 0;
    for (unsigned y = 0; clear && y < 195; ++y) clear = std::memcmp(canvas + at(260, y), zeros, 60) == 0;
    if (clear) return -1;
    for (unsigned offset = 0; offset < 65536; ++offset)
        if (!in_landscape(offset) && canvas[offset] != 0) return long(offset);
    return -1;
}

platform::TimeOfDay time_of_day(std::uint32_t index) {
    return {std::uint8_t(index / 360000), std::uint8_t(index / 6000 % 60), std::uint8_t(index / 100 % 60),
            std::uint8_t(index % 100)};
}

std::string shown(std::uint32_t index) {
    const platform::TimeOfDay t = time_of_day(index);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", t.hours, t.minutes, t.seconds, t.hundredths);
    return text;
}

// A 64-bit hash of a whole number of 8-byte words (a picture, or the pictures' hashes),
// finished with splitmix64's mixer.
std::uint64_t hash_words(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ (word * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 30;
    hash *= 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 27;
    hash *= 0x94D049BB133111EBu;
    return hash ^ (hash >> 31);
}

// Drawn once on an empty canvas: where the logo and the strips put which bytes, and the
// offsets of those bytes.
struct Overlays {
    Canvas logo{}, strips{};
    std::vector<unsigned> logo_at, strips_at;
};

// canvas with the overlay's bytes laid over it, as expected.
void lay_over(const Canvas& canvas, const Canvas& overlay, const std::vector<unsigned>& at_offsets, Canvas& expected) {
    std::memcpy(expected, canvas, sizeof(Canvas));
    for (const unsigned offset : at_offsets) expected[offset] = overlay[offset];
}

void draw_overlays(Overlays& overlays) {
    platform::headless::reset();
    display::set_video_mode(display::graphics_mode);
    lettering::draw_block_logo();
    std::memcpy(overlays.logo, video_memory, sizeof(Canvas));
    platform::headless::reset();
    display::set_video_mode(display::graphics_mode);
    lettering::draw_left_strip();
    lettering::draw_right_strip();
    std::memcpy(overlays.strips, video_memory, sizeof(Canvas));
    for (unsigned offset = 0; offset < 65536; ++offset) {
        if (overlays.logo[offset]) overlays.logo_at.push_back(offset);
        if (overlays.strips[offset]) overlays.strips_at.push_back(offset);
    }
}

struct Failure {
    const char* what;
    unsigned offset;
};

// Builds the picture of one time of day step by step, checking each step; returns the
// first broken invariant (what == nullptr when none) and leaves the picture in video_memory.
Failure build_and_check(std::uint32_t index, const Overlays& overlays, std::uint32_t& draws) {
    static Canvas seeded, before, after_logo, want;
    platform::headless::Options options;
    options.time = time_of_day(index);
    platform::headless::reset(options);
    common::seed_random_source();
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    palette::capture_and_blank_palette();
    if (const long offset = first_difference(video_memory, zeros); offset >= 0)
        return {"the mode switch left a byte non-zero", unsigned(offset)};

    std::uint32_t seed = common::random_seed;
    landscape::seed_tile_corners();
    std::memcpy(seeded, video_memory, sizeof seeded);
    std::uint8_t expected[65536] = {};
    for (const test_support::Seeding& s : test_support::seedings) {
        seed = seed * 0x08088405u + 1u;
        const auto draw = std::uint32_t((std::uint64_t(seed) * (s.source ? 5 : 254)) >> 32);
        expected[s.point] = s.source ? std::uint8_t(expected[*s.source] + draw - 2) : std::uint8_t(draw + 2);
        if (!s.source && seeded[s.point] < 2) return {"a fresh seed below 2", s.point};
    }
    if (common::random_seed != seed) return {"seeding made other than 48 draws", 0};
    if (const long offset = first_difference(seeded, expected); offset >= 0)
        return {"seeding wrote other than its 48 draws", unsigned(offset)};

    landscape::grow_tiles();
    draws = 48 + test_support::draws_between(seed, common::random_seed);
    if (draws < least_draws) return {"growth made fewer than 81,900 draws", 0};
    if (const long offset = first_outside_landscape(video_memory); offset >= 0)
        return {"growth wrote outside the landscape", unsigned(offset)};
    for (const test_support::Seeding& s : test_support::seedings)
        if (video_memory[s.point] != seeded[s.point]) return {"growth changed a seeded corner", s.point};

    const unsigned outer_corners[] = {at(0, 0), at(259, 0), at(0, 194), at(259, 194)};
    const auto outside_or_corners = [&](const char* what_outside, const char* what_corner) -> Failure {
        if (const long offset = first_outside_landscape(video_memory); offset >= 0)
            return {what_outside, unsigned(offset)};
        for (unsigned corner : outer_corners)
            if (video_memory[corner] != seeded[corner]) return {what_corner, corner};
        return {nullptr, 0};
    };
    landscape::smooth_seams();
    if (Failure f = outside_or_corners("smoothing wrote outside the landscape", "smoothing changed an outer corner"); f.what)
        return f;
    landscape::blur_landscape();
    if (Failure f = outside_or_corners("the blur wrote outside the landscape", "the blur changed an outer corner"); f.what)
        return f;
    // The last horizontal step leaves column 258 the average of 257 and the untouched 259.
    for (unsigned y = 0; y < 195; ++y)
        if (video_memory[at(258, y)] != (video_memory[at(257, y)] + video_memory[at(259, y)]) / 2)
            return {"the blur's last column is no average", at(258, y)};

    std::memcpy(before, video_memory, sizeof before);
    lettering::draw_block_logo();
    lay_over(before, overlays.logo, overlays.logo_at, want);
    if (const long offset = first_difference(video_memory, want); offset >= 0)
        return {"the logo differs from the logo drawn alone", unsigned(offset)};

    std::memcpy(after_logo, video_memory, sizeof after_logo);
    landscape::recentre_picture();
    // Rows 2..194 moved 30 columns right with black either side, rows 0 and 1 black, the
    // rows below (and the hidden tail) as they were.
    std::memset(want, 0, at(0, 195));
    for (unsigned y = 2; y < 195; ++y) std::memcpy(want + at(30, y), after_logo + at(0, y), 260);
    std::memcpy(want + at(0, 195), after_logo + at(0, 195), 65536 - at(0, 195));
    if (const long offset = first_difference(video_memory, want); offset >= 0)
        return {"recentring is not the picture moved 30 columns right", unsigned(offset)};

    std::memcpy(before, video_memory, sizeof before);
    lettering::draw_left_strip();
    lettering::draw_right_strip();
    lay_over(before, overlays.strips, overlays.strips_at, want);
    if (const long offset = first_difference(video_memory, want); offset >= 0)
        return {"the strips differ from the strips drawn alone", unsigned(offset)};
    return {nullptr, 0};
}

// What build_picture itself makes of the time of day.
void build_whole(std::uint32_t index) {
    platform::headless::Options options;
    options.time = time_of_day(index);
    platform::headless::reset(options);
    advert::build_picture();
}

struct WorkerResult {
    std::uint32_t least_draws, most_draws;
    std::uint64_t built;
    bool failed;
};

// The workers' shared mapping: this, then one hash per sampled seed.
struct Shared {
    std::atomic<std::uint64_t> built;
    WorkerResult results[256];
    std::uint64_t* hashes;
};

void run_worker(Shared& shared, unsigned worker, unsigned workers, std::uint32_t stride, std::uint32_t count,
                const Overlays& overlays) {
    WorkerResult& result = shared.results[worker];
    result = {~0u, 0, 0, false};
    static Canvas picture;
    for (std::uint32_t k = worker; k < count; k += workers) {
        const std::uint32_t index = k * stride;
        std::uint32_t draws = 0;
        const Failure failure = build_and_check(index, overlays, draws);
        if (failure.what) {
            std::fprintf(stderr, "seed-domain: at %s: %s (at offset %u, column %u, row %u)\n", shown(index).c_str(),
                         failure.what, failure.offset, failure.offset % 320, failure.offset / 320);
            result.failed = true;
            return;
        }
        shared.hashes[k] = hash_words(video_memory, picture_bytes);
        result.least_draws = std::min(result.least_draws, draws);
        result.most_draws = std::max(result.most_draws, draws);
        ++result.built;
        // Now and then the steps are checked against build_picture itself.
        if (k % 997 == worker % 997) {
            std::memcpy(picture, video_memory, sizeof picture);
            build_whole(index);
            if (std::memcmp(picture, video_memory, sizeof picture) != 0) {
                std::fprintf(stderr, "seed-domain: at %s the steps differ from build_picture\n", shown(index).c_str());
                result.failed = true;
                return;
            }
        }
        shared.built.fetch_add(1, std::memory_order_relaxed);
    }
}

[[noreturn]] void usage_error(const char* message) {
    std::fprintf(stderr, "seed-domain: %s\nusage: seed-domain [--stride N] [--workers N]\n", message);
    std::exit(2);
}

unsigned long number(const char* text, unsigned long least, unsigned long most, const char* option) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || errno || value < least || value > most || *text == '-')
        usage_error((std::string(option) + " takes a number from " + std::to_string(least) + " to " +
                     std::to_string(most)).c_str());
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t stride = 1;
    unsigned workers = unsigned(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::printf("usage: seed-domain [--stride N] [--workers N]\n"
                        "Builds and checks advert's picture for every Nth of the 8,640,000 times of day\n"
                        "(N = 1: all of them) in N worker processes (default: one per processor).\n");
            return 0;
        }
        if (i + 1 == argc) usage_error((option + " needs a value").c_str());
        if (option == "--stride")
            stride = std::uint32_t(number(argv[++i], 1, times_of_day, "--stride"));
        else if (option == "--workers")
            workers = unsigned(number(argv[++i], 1, 256, "--workers"));
        else
            usage_error(("unknown option " + option).c_str());
    }
    const std::uint32_t count = (times_of_day + stride - 1) / stride;
    workers = std::min<unsigned>(workers, count);

    const std::size_t size = sizeof(Shared) + sizeof(std::uint64_t) * count;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("seed-domain: mmap");
        return 1;
    }
    Shared& shared = *new (mapping) Shared{};
    shared.hashes = reinterpret_cast<std::uint64_t*>(static_cast<char*>(mapping) + sizeof(Shared));
    static Overlays overlays;
    draw_overlays(overlays);
    const auto started = std::chrono::steady_clock::now();

    std::vector<pid_t> children;
    for (unsigned worker = 0; worker < workers; ++worker) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("seed-domain: fork");
            return 1;
        }
        if (child == 0) {
            run_worker(shared, worker, workers, stride, count, overlays);
            std::fflush(stderr);
            _exit(shared.results[worker].failed ? 1 : 0);
        }
        children.push_back(child);
    }
    // Progress on the error output: a running count on a terminal, else a line each tenth.
    bool failed = false;
    const bool terminal = isatty(STDERR_FILENO);
    std::uint64_t tenths_said = 0;
    for (std::size_t done = 0; done < children.size();) {
        int status = 0;
        const pid_t child = waitpid(-1, &status, WNOHANG);
        if (child > 0) {
            ++done;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
        } else if (child == 0) {
            const std::uint64_t built = shared.built.load();
            if (terminal) {
                std::fprintf(stderr, "\r%llu of %u built", (unsigned long long)built, count);
            } else if (built * 10 / count > tenths_said) {
                tenths_said = built * 10 / count;
                std::fprintf(stderr, "seed-domain: %llu of %u built\n", (unsigned long long)built, count);
            }
            usleep(200000);
        } else {
            std::perror("seed-domain: waitpid");
            return 1;
        }
    }
    if (terminal) std::fprintf(stderr, "\r");
    if (failed) return 1;

    std::uint32_t least = ~0u, most = 0;
    for (unsigned worker = 0; worker < workers; ++worker) {
        least = std::min(least, shared.results[worker].least_draws);
        most = std::max(most, shared.results[worker].most_draws);
    }
    // Equal hashes are rebuilt and compared: equal pictures fail, a mere collision is noted.
    std::vector<std::uint64_t> sorted(shared.hashes, shared.hashes + count);
    std::sort(sorted.begin(), sorted.end());
    unsigned duplicates = 0, collisions = 0;
    for (std::uint32_t i = 1; i < count; ++i) {
        if (sorted[i] != sorted[i - 1]) continue;
        std::vector<std::uint32_t> holders;
        for (std::uint32_t k = 0; k < count; ++k)
            if (shared.hashes[k] == sorted[i]) holders.push_back(k);
        static Canvas first;
        build_whole(holders[0] * stride);
        std::memcpy(first, video_memory, sizeof first);
        for (std::size_t h = 1; h < holders.size(); ++h) {
            build_whole(holders[h] * stride);
            if (std::memcmp(first, video_memory, picture_bytes) == 0) {
                std::fprintf(stderr, "seed-domain: %s and %s give the same picture\n",
                             shown(holders[0] * stride).c_str(), shown(holders[h] * stride).c_str());
                ++duplicates;
            } else {
                ++collisions;
            }
        }
        while (i + 1 < count && sorted[i + 1] == sorted[i]) ++i;
    }
    // The pictures' digest: their hashes, in the order of the times of day, hashed in turn.
    const std::uint64_t digest =
        hash_words(reinterpret_cast<const std::uint8_t*>(shared.hashes), sizeof(std::uint64_t) * count);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("seed-domain: %u times of day (every %u), %u workers, %.1f s; draws per build %u..%u; "
                "%u pictures equal, %u hash collisions; digest %016llx\n",
                count, stride, workers, seconds, least, most, duplicates, collisions, (unsigned long long)digest);
    return duplicates == 0 ? 0 : 1;
}
