// dos-screen-reference: the screen a headless run of advert or tiletest ends on, for the
// DOSBox tests to compare: the text screen in the layout of the first part of SNAPSHOT.COM's
// file (80 x 25 cells of character and attribute, then the cursor's row and column and the
// video mode), then the 64,000 bytes of the graphics picture.
#include <cstdio>
#include <cstring>
#include <string>

#include "advert/advert.h"
#include "platform/headless/headless.h"
#include "platform/pc/video_arrays.h"
#include "tiletest/tiletest.h"

namespace {

// Gives 2 so that a caller can refuse and leave in one statement; the --help path drops that value
// and exits with 0. The text goes to stderr, which leaves stdout to the run's exit code alone.
int usage(const char* message) {
    std::fprintf(stderr, "dos-screen-reference: %s\n", message);
    std::fprintf(stderr,
                 "Usage: dos-screen-reference advert|tiletest HH:MM:SS.CC KEYWORD FILE "
                 "[ATTRIBUTE]\n"
                 "  KEYWORD: the BIOS key word (hex) typed before the program starts, or\n"
                 "           break:N for a Ctrl-Break at frame N\n"
                 "  ATTRIBUTE: the colours (hex) of the cell under the cursor then (07)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        usage("runs a program headless and writes the text screen it ends on");
        return 0;
    }
    if (argc != 5 && argc != 6) return usage("four or five arguments expected");
    const std::string program = argv[1];
    if (program != "advert" && program != "tiletest") return usage("unknown program");
    unsigned hours, minutes, seconds, hundredths, key;
    char end;
    // The trailing %c catches leftover text: 12:30:00.00 converts four fields and passes,
    // 12:30:00.00x converts five and is refused.
    if (std::sscanf(argv[2], "%u:%u:%u.%u%c", &hours, &minutes, &seconds, &hundredths, &end) != 4 ||
        hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99)
        return usage("bad time of day");
    unsigned break_frame = 0;
    // A malformed break:5x converts two fields here, then fails as hex too: %x takes the b, %c the
    // r, and the count is again 2. key stays unset when this is true, so it is read only on the
    // other branch.
    const bool ctrl_break = std::sscanf(argv[3], "break:%u%c", &break_frame, &end) == 1;
    if (!ctrl_break && (std::sscanf(argv[3], "%x%c", &key, &end) != 1 || key > 0xFFFF))
        return usage("bad key word");
    unsigned attribute = 0x07;
    if (argc == 6 && (std::sscanf(argv[5], "%x%c", &attribute, &end) != 1 || attribute > 0xFF))
        return usage("bad attribute");

    platform::headless::Options options;
    options.time = {std::uint8_t(hours), std::uint8_t(minutes), std::uint8_t(seconds),
                    std::uint8_t(hundredths)};
    options.console_attribute = std::uint8_t(attribute);
    platform::headless::reset(options);
    if (ctrl_break)
        platform::headless::schedule_ctrl_break(break_frame);
    else
        platform::headless::schedule_key(0, std::uint16_t(key));
    const int code = platform::headless::run(program == "advert" ? advert::run : tiletest::run);
    // Only a negative code means the program never exited. A run ended by Ctrl-Break gives 255 and
    // is still written out.
    if (code < 0) {
        std::fprintf(stderr, "dos-screen-reference: the run did not end (%d)\n", code);
        return 1;
    }

    // 2000 cells of two bytes make 4000, and three more hold the cursor and mode, so the picture
    // starts at 4003.
    static unsigned char dump[4003 + 64000];
    const platform::headless::TextCell* cells = platform::headless::text_screen();
    for (int i = 0; i < 2000; ++i) {
        dump[2 * i] = static_cast<unsigned char>(cells[i].character);
        dump[2 * i + 1] = cells[i].attribute;
    }
    dump[4000] = static_cast<unsigned char>(platform::headless::cursor_row());
    dump[4001] = static_cast<unsigned char>(platform::headless::cursor_column());
    dump[4002] = platform::headless::video_mode();
    std::memcpy(dump + 4003, platform::video_memory, 64000);
    const std::string part = std::string(argv[4]) + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    // The order matters: closing flushes buffered bytes and can itself fail, so the rename to the
    // final name comes last and a reader of that name never meets a half-written dump.
    if (!file || std::fwrite(dump, 1, sizeof dump, file) != sizeof dump || std::fclose(file) != 0 ||
        std::rename(part.c_str(), argv[4]) != 0) {
        // Reported before the remove, which could overwrite errno.
        std::perror(argv[4]);
        std::remove(part.c_str());
        return 1;
    }
    // The program's exit code is printed, not returned: this tool's own status says only whether
    // the dump was written.
    std::printf("%d\n", code);
    return 0;
}
