// Palette rotation, the show loop and the fades on the headless machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "palette/fades.h"
#include "palette/rotation.h"
#include "platform/headless/headless.h"

namespace {

namespace headless = platform::headless;
using platform::DacEntry;
using platform::dac_registers;
using palette::target_palette;

struct Rgb {
    int red, green, blue;
};
bool same(DacEntry entry, Rgb rgb) {
    return entry.red == rgb.red && entry.green == rgb.green && entry.blue == rgb.blue;
}
std::string show(DacEntry e) {
    return "(" + std::to_string(e.red) + ", " + std::to_string(e.green) + ", " + std::to_string(e.blue) + ")";
}
bool all_black(const DacEntry* registers, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (!same(registers[i], Rgb{0, 0, 0})) return false;
    return true;
}

// One expected colour for one register, so a test can name just the few registers it cares about.
struct RegisterCase {
    int index;
    Rgb expected;
};
void expect_registers(const DacEntry* registers, std::initializer_list<RegisterCase> cases,
                      const char* what) {
    // EXPECT rather than ASSERT, so one wrong register does not hide the others in the list.
    for (const RegisterCase& c : cases)
        EXPECT_TRUE(same(registers[c.index], c.expected))
            << what << ": register " << c.index << " = " << show(registers[c.index]);
}

// The ramp palette as the display layer loads it, kept for comparisons.
DacEntry ramp[256];

// Leaves the machine freshly reset, in graphics mode, with the ramp loaded and a copy of it in
// ramp. It overwrites dac_registers, so a test that compares registers after a run must copy them
// before calling this again, as the show loop tests do.
void start_with_ramp_palette() {
    headless::reset();
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    std::memcpy(ramp, dac_registers, sizeof ramp);
}

TEST(Rotation, OneStepMovesEveryRampColourDownOneRegister) {
    start_with_ramp_palette();
    // Registers 0 and 1 get colours that differ from the ramp, after ramp was copied, so the
    // checks can tell that rotation leaves 0 alone and makes 1 black.
    dac_registers[0] = {5, 6, 7};
    dac_registers[1] = {9, 9, 9};
    palette::rotate_palette();
    EXPECT_EQ(headless::frame(), 1u) << "it waits for the end of a retrace first";
    // Registers 2 to 255 form a ring: register 42 now holds the white peak that was in 43, and
    // register 255 holds {2, 2, 2}, the colour that left register 2.
    expect_registers(dac_registers,
                     {{2, {4, 4, 4}}, {42, {63, 63, 63}}, {85, {0, 1, 0}}, {127, {0, 63, 0}},
                      {212, {0, 0, 63}}, {254, {0, 0, 1}}, {255, {2, 2, 2}}, {1, {0, 0, 0}},
                      {0, {5, 6, 7}}},
                     "after one rotation");
    for (int i = 2; i <= 254; ++i) ASSERT_TRUE(dac_registers[i] == ramp[i + 1]) << i;
}

// The ring from 2 to 255 has 254 registers, so 254 steps bring each colour back. Two more steps
// must then shift by exactly two, which rules out a rotation that does nothing; the last loop ends
// at 253 because 254 and 255 have wrapped to ramp entries 2 and 3.
TEST(Rotation, TwoHundredFiftyFourStepsComeFullCircle) {
    start_with_ramp_palette();
    for (int step = 0; step < 254; ++step) palette::rotate_palette();
    for (int i = 2; i <= 255; ++i) ASSERT_TRUE(dac_registers[i] == ramp[i]) << i;
    palette::rotate_palette();
    palette::rotate_palette();
    for (int i = 2; i <= 253; ++i) ASSERT_TRUE(dac_registers[i] == ramp[i + 2]) << i;
}

// The show loop on a ramp palette, ended by the keys given (BIOS words: scan code high byte).
void show_loop_program() {
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    palette::run_show_loop();
    platform::exit_process(0);
}

// A BIOS word gives its low byte first, and its scan code follows as a second byte only when the
// low byte is 0. So 0x1E61 costs one turn, 0x3B00 costs two, and 0x1B00 reads 0 and then 27, which
// ends the loop after 4 frames.
TEST(ShowLoop, ReadsOneByteATurnUntilItReads27) {
    constexpr std::uint16_t esc = 0x011B, a = 0x1E61, b = 0x3062, ctrl_c = 0x2E03, f1 = 0x3B00,
                            scan_27 = 0x1B00, x = 0x2D78;
    struct Key {
        std::uint64_t frame;
        std::uint16_t word;
    };
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::uint64_t frames;
        bool bytes_left;
    };
    const Case cases[] = {
        {"Esc waiting at the start: one turn", {{0, esc}}, 2, false},
        {"two keys, then Esc: one turn each", {{0, a}, {0, b}, {0, esc}}, 6, false},
        {"Ctrl-C is an ordinary key", {{0, ctrl_c}, {0, esc}}, 4, false},
        {"a key without a character code whose scan code is 27", {{0, scan_27}}, 4, false},
        {"F1 takes two turns, 0 and its scan code", {{0, f1}, {0, esc}}, 6, false},
        {"bytes after the Esc stay unread", {{0, esc}, {0, x}}, 2, true},
        {"Esc typed after frame 7 is read at the turn ending on frame 8", {{7, esc}}, 8, false},
    };
    for (const Case& c : cases) {
        headless::reset();
        for (const Key& key : c.keys) headless::schedule_key(key.frame, key.word);
        EXPECT_EQ(headless::run(show_loop_program), 0) << c.what;
        EXPECT_EQ(headless::frame(), c.frames) << c.what;
        EXPECT_EQ(platform::key_available(), c.bytes_left) << c.what;
        // One rotation per two-frame turn, register 1 black.
        DacEntry after[256];
        std::memcpy(after, dac_registers, sizeof after);
        start_with_ramp_palette();
        // The turn that reads the 27 still rotates, so the shift equals the number of turns. After
        // 3 turns register 254 must hold ramp[(252 + 3) % 254 + 2], which is ramp[3]: the index is
        // taken relative to 2 so that it wraps within the ring.
        const int turns = int(c.frames / 2);
        for (int i = 2; i <= 255; ++i)
            ASSERT_TRUE(after[i] == ramp[(i - 2 + turns) % 254 + 2]) << c.what << ", register " << i;
        EXPECT_TRUE(same(after[1], Rgb{0, 0, 0})) << c.what;
    }
}

TEST(ShowLoop, RotatesOncePerTurnAndNeverEndsWithoutEsc) {
    headless::Options options;
    options.frame_limit = 600;
    headless::reset(options);
    DacEntry at_end[256];
    // The copy is taken at a fixed frame, so the result does not depend on where the limit of 600
    // stops the loop. By then 500 frames have passed as 250 whole turns, and register 8 holds
    // ramp[(6 + 250) % 254 + 2], which is ramp[4].
    headless::set_observer({[&at_end](std::uint64_t frame) {
                                if (frame == 501) std::memcpy(at_end, dac_registers, sizeof at_end);
                            },
                            nullptr, nullptr});
    EXPECT_EQ(headless::run(show_loop_program), headless::run_frame_limit);
    start_with_ramp_palette();
    // Frame 501 begins turn 251: 250 rotations so far.
    for (int i = 2; i <= 255; ++i)
        ASSERT_TRUE(at_end[i] == ramp[(i - 2 + 250) % 254 + 2]) << i;
    EXPECT_TRUE(same(at_end[1], Rgb{0, 0, 0}));
}

TEST(ReturnToTextMode, WaitsForOneRetraceThenSwitches) {
    headless::reset();
    display::set_video_mode(display::graphics_mode);
    // Starts at 0, so the test also fails if no switch is reported or if it comes before the wait.
    std::uint64_t switched_at = 0;
    headless::set_observer({nullptr, [&switched_at](std::uint8_t) { switched_at = headless::frame(); }, nullptr});
    palette::return_to_text_mode();
    EXPECT_EQ(switched_at, 1u);
    EXPECT_EQ(headless::video_mode(), 3);
}

class Fades : public ::testing::Test {
protected:
    void SetUp() override {
        start_with_ramp_palette();
        palette::capture_and_blank_palette();
    }
};

TEST_F(Fades, CaptureKeepsTheRampAndBlanksEveryRegister) {
    expect_registers(target_palette,
                     {{0, {0, 0, 0}}, {1, {1, 1, 1}}, {43, {63, 63, 63}}, {128, {0, 63, 0}},
                      {213, {0, 0, 63}}, {255, {0, 0, 1}}},
                     "target");
    EXPECT_EQ(std::memcmp(target_palette, ramp, sizeof ramp), 0);
    EXPECT_TRUE(all_black(dac_registers, 0, 255));
    EXPECT_EQ(headless::frame(), 0u);
}

TEST_F(Fades, LogoFadesInAloneInSixtyFourFrames) {
    std::vector<int> logo_levels;
    // The observer sees the registers as the previous step left them, because a step writes after
    // its wait. The entry at index s was recorded on frame s + 1.
    headless::set_observer({[&logo_levels](std::uint64_t) {
                                logo_levels.push_back(dac_registers[1].red);
                                EXPECT_TRUE(all_black(dac_registers, 2, 255));
                            },
                            nullptr, nullptr});
    palette::fade_in_logo();
    EXPECT_EQ(headless::frame(), 64u);
    expect_registers(dac_registers, {{1, {63, 63, 63}}, {0, {0, 0, 0}}}, "after the logo fade");
    // Checked again here because the last step writes after the observer's last call.
    EXPECT_TRUE(all_black(dac_registers, 2, 255));
    // Step s waits, then shows s: the retrace before step s sees s - 1.
    for (int s = 1; s < 64; ++s) EXPECT_EQ(logo_levels[std::size_t(s)], s - 1) << s;
}

TEST_F(Fades, PictureFadesInTowardTheTurningTargetWithSixExceptions) {
    palette::fade_in_logo();
    DacEntry after_first_step[256], target_after_first_step[256];
    headless::set_observer({[&](std::uint64_t frame) {
                                // The counter keeps running from the logo fade: 64 frames, 2 for
                                // step 0, then the first wait of step 1 on frame 67. The copies
                                // therefore show the state that step 0 left.
                                if (frame != 64 + 3) return;  // the first wait of step 1
                                std::memcpy(after_first_step, dac_registers, sizeof after_first_step);
                                std::memcpy(target_after_first_step, target_palette, sizeof target_palette);
                            },
                            nullptr, nullptr});
    palette::fade_in_palette();
    EXPECT_EQ(headless::frame(), 64u + 128u);

    expect_registers(after_first_step,
                     {{1, {63, 63, 63}}, {2, {1, 1, 1}}, {85, {0, 1, 0}}, {255, {1, 1, 1}}},
                     "after the first step");
    expect_registers(target_after_first_step, {{0, {1, 1, 1}}, {255, {0, 0, 0}}}, "target after the first step");

    expect_registers(dac_registers, {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {29, 29, 29}}, {128, {0, 0, 32}}},
                     "after the fade-in");
    // The target turns one place in each of 64 steps, and here the ring has all 256 entries,
    // unlike the 254 of rotate_palette. Entry 200 ends with ramp[264 % 256], which is ramp[8].
    for (int i = 0; i <= 255; ++i)
        ASSERT_TRUE(target_palette[i] == ramp[(i + 64) % 256]) << "target turned by 64 places, entry " << i;
    struct Exception {
        int index;
        Rgb held, target;
    };
    // Registers that do not end on their target: 192 to 194 stay one level above it, 253 to 255
    // end one, two and two levels below. Both sides are pinned, so a fade that reached the target
    // here would fail too.
    const Exception exceptions[] = {
        {192, {1, 1, 1}, {0, 0, 0}},    {193, {2, 2, 2}, {1, 1, 1}},    {194, {3, 3, 3}, {2, 2, 2}},
        {253, {35, 35, 35}, {36, 36, 36}}, {254, {33, 33, 33}, {35, 35, 35}}, {255, {31, 31, 31}, {33, 33, 33}},
    };
    for (int i = 2; i <= 255; ++i) {
        const Exception* exception = nullptr;
        for (const Exception& e : exceptions)
            if (e.index == i) exception = &e;
        if (exception) {
            EXPECT_TRUE(same(dac_registers[i], exception->held)) << i << " holds " << show(dac_registers[i]);
            EXPECT_TRUE(same(target_palette[i], exception->target)) << i << " aims at " << show(target_palette[i]);
        } else {
            EXPECT_TRUE(dac_registers[i] == target_palette[i])
                << i << ": " << show(dac_registers[i]) << " against " << show(target_palette[i]);
        }
    }
}

TEST_F(Fades, FadeOutDarkensEverythingWhileTheLogoFlaresThenPauses) {
    std::memcpy(dac_registers, ramp, sizeof ramp);  // the show loop's state: ramp colours,
    dac_registers[1] = {0, 0, 0};                   // logo black
    std::vector<DacEntry> logo;
    DacEntry after_first_loop[256];
    std::uint64_t delay_frame = 0;
    std::uint32_t delay_ms = 0;
    headless::set_observer({[&](std::uint64_t frame) {
                                logo.push_back(dac_registers[1]);
                                // Frame 129 is the first retrace after the 64 two-frame steps, so
                                // this holds what step 63 left.
                                if (frame == 129) std::memcpy(after_first_loop, dac_registers, sizeof after_first_loop);
                            },
                            nullptr,
                            [&](std::uint32_t ms) {
                                delay_frame = headless::frame();
                                delay_ms += ms;
                                // Level 0 of the final ramp is written after frame 191, the last
                                // one the frame callback sees, so this check is what proves that
                                // register 1 reached black.
                                EXPECT_TRUE(all_black(dac_registers, 0, 255)) << "black before the pause";
                            }});
    palette::fade_out();
    // 64 steps of two frames make 128, and the final ramp takes one frame for each of its 63
    // levels, 62 to 0, which gives 191.
    EXPECT_EQ(headless::frame(), 191u);
    EXPECT_EQ(delay_frame, 191u);
    EXPECT_EQ(delay_ms, 200u);
    EXPECT_EQ(headless::delayed_ms(), 200u);
    // The retrace before step s + 1 (frame 2s + 3) shows register 1 as step s left it.
    const struct {
        int step;
        int level;
    } flare[] = {{0, 0}, {1, 0}, {2, 1}, {62, 61}};
    for (const auto& f : flare) {
        // The entry at index k was recorded on frame k + 1, so frame 2s + 3 is at index 2s + 2.
        // For step 62 that is index 126, with level 61: the flare runs one behind the step number,
        // except that step 0 gives 0.
        const DacEntry entry = logo[std::size_t(2 * f.step + 2)];
        EXPECT_TRUE(same(entry, Rgb{f.level, f.level, f.level})) << "after step " << f.step << ": " << show(entry);
    }
    EXPECT_TRUE(same(after_first_loop[1], Rgb{62, 62, 62})) << "after step 63";
    EXPECT_TRUE(all_black(after_first_loop, 2, 255)) << "the picture is black after the first loop";
    // The final ramp: 62 down to 0, one level a frame.
    for (int n = 61; n >= 1; --n) EXPECT_EQ(logo[std::size_t(129 + 62 - n)].red, n) << n;
}

}  // namespace
