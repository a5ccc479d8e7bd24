// picture_runs: builds advert's picture on the headless machine a given number of times, for
// whole-process measurements such as /usr/bin/time -v.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "advert/advert.h"
#include "platform/headless/headless.h"

namespace {

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: picture_runs [--count N]\n"
                 "Builds advert's picture (seeding to lettering) N times on the headless\n"
                 "machine, N = 1 unless given, and prints a checksum of the last canvas.\n");
}


}  // namespace

// Arguments are checked in order before any build starts: a bad one returns 2, while help returns
// 0 without looking at those after it. A repeated --count replaces the earlier value.
int main(int argc, char** argv) {
    unsigned long count = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--count") == 0) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "picture_runs: --count needs a number (try --help)\n");
                return 2;
            }
            // Stepping i here consumes the number, so the loop does not take it for an unknown
            // argument.
            const char* text = argv[++i];
            char* end = nullptr;
            // strtoul reports overflow through errno but never clears it, so a stale value would
            // reject a good number.
            errno = 0;
            count = std::strtoul(text, &end, 10);
            // No digits leave end at text, and trailing characters, as in 5x, leave *end nonzero.
            // strtoul would turn -1 into the largest unsigned long, hence the test for a leading
            // minus.
            if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || count == 0) {
                std::fprintf(stderr, "picture_runs: --count needs a whole number above 0, not '%s'\n",
                             text);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "picture_runs: unknown argument '%s' (try --help)\n", argv[i]);
        return 2;
    }

    platform::headless::reset();
    for (unsigned long n = 0; n < count; ++n) advert::build_picture();

    // FNV-1a over the visible picture, so the runs' work is observable and comparable.
    std::uint32_t hash = 2166136261u;
    // Hashes 320 * 200 = 64,000 colour indexes, not the palette; the multiplication wraps at 32
    // bits, and pixel order affects the result.
    for (int i = 0; i < display::screen_width * display::screen_height; ++i)
        hash = (hash ^ platform::video_memory[i]) * 16777619u;
    std::printf("%lu builds, canvas checksum %08" PRIx32 "\n", count, hash);
    return 0;
}
