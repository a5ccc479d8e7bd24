// Fuzz target: whole headless runs of advert and tiletest with fuzzed keys, Ctrl-Breaks,
// time of day, console colours and frame limit. A run ends only as a run can: 0 after the
// keys that end it, with text mode back (and for advert the closing screen exactly as after
// a plain Esc, in the same colours); 255 only after a Ctrl-Break; the frame limit only once
// it is reached; waiting for a key that never comes only in tiletest.
#include <cstring>
#include <map>
#include <vector>

#include "advert/advert.h"
#include "fuzz_check.h"
#include "platform/headless/headless.h"
#include "tiletest/tiletest.h"

namespace {

namespace headless = platform::headless;

constexpr int cells = headless::text_rows * headless::text_columns;
using Screen = std::vector<headless::TextCell>;

Screen text_screen() { return Screen(headless::text_screen(), headless::text_screen() + cells); }

bool same(const Screen& a, const Screen& b) {
    for (int i = 0; i < cells; ++i)
        if (a[std::size_t(i)].character != b[std::size_t(i)].character ||
            a[std::size_t(i)].attribute != b[std::size_t(i)].attribute)
            return false;
    return true;
}

// advert's closing screen after Esc typed ahead, from a cell in attribute.
const Screen& closing_screen(std::uint8_t attribute) {
    static std::map<std::uint8_t, Screen> screens;
    auto found = screens.find(attribute);
    if (found != screens.end()) return found->second;
    headless::Options options;
    options.console_attribute = attribute;
    headless::reset(options);
    headless::schedule_key(0, 0x011B);
    const int code = headless::run(advert::run);
    FUZZ_CHECK(code == 0, "advert with Esc typed ahead ended with %d", code);
    return screens[attribute] = text_screen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes(data, size);
    const bool is_advert = !(bytes.byte() & 1);
    headless::Options options;
    const std::uint32_t time = (bytes.word() | std::uint32_t(bytes.word()) << 16) % 8640000;
    options.time = {std::uint8_t(time / 360000), std::uint8_t(time / 6000 % 60), std::uint8_t(time / 100 % 60),
                    std::uint8_t(time % 100)};
    options.console_attribute = bytes.byte();
    options.frame_limit = 1 + bytes.word() % 2000;
    const Screen& expected_closing = is_advert ? closing_screen(options.console_attribute) : Screen{};

    headless::reset(options);
    bool ends_advert = false, any_key = false, any_break = false;
    for (int event = 0; event < 24 && !bytes.empty(); ++event) {
        const std::uint8_t kind = bytes.byte();
        const std::uint64_t frame = bytes.word() % 1500;
        if (kind % 5 == 0) {
            headless::schedule_ctrl_break(frame);
            any_break = true;
        } else {
            // Mostly Esc, Enter and ordinary letters; now and then any word at all.
            const std::uint16_t words[] = {0x011B, 0x1C0D, 0x1E61, 0x1B00, bytes.word()};
            const std::uint16_t word = words[kind % 5 == 4 ? 4 : (kind / 5) % 4];
            headless::schedule_key(frame, word);
            any_key = true;
            // The show loop takes Esc's character, or a scan code of 27 after a character of 0.
            if ((word & 0xFF) == 27 || word == 0x1B00) ends_advert = true;
        }
    }

    const int code = headless::run(is_advert ? advert::run : tiletest::run);
    switch (code) {
    case 0:
        FUZZ_CHECK(is_advert ? ends_advert : any_key, "exit code 0 with no key to end the run");
        FUZZ_CHECK(headless::video_mode() == 3, "exit code 0 in mode %02x", headless::video_mode());
        if (is_advert) {
            FUZZ_CHECK(same(text_screen(), expected_closing), "the closing screen differs from Esc's");
            FUZZ_CHECK(headless::cursor_row() == 15 && headless::cursor_column() == 0, "cursor at %d, %d",
                       headless::cursor_row(), headless::cursor_column());
        }
        break;
    case 255:
        FUZZ_CHECK(any_break, "exit code 255 with no Ctrl-Break");
        break;
    case headless::run_frame_limit:
        FUZZ_CHECK(headless::frame() >= options.frame_limit, "frame limit at frame %llu of %llu",
                   (unsigned long long)headless::frame(), (unsigned long long)options.frame_limit);
        break;
    case headless::run_starved:
        FUZZ_CHECK(!is_advert, "advert waited for a key that never came");
        break;
    default:
        FUZZ_CHECK(false, "exit code %d", code);
    }
    return 0;
}
