// advert's intro sequence: every phase in its fixed order, then the closing screen.
#include "advert/advert.h"

#include <cstdint>

#include "common/phone.h"
#include "common/random.h"
#include "display/display.h"
#include "landscape/landscape.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "palette/fades.h"
#include "palette/rotation.h"
#include "platform/platform.h"

namespace advert {
namespace {

constexpr std::uint8_t light_blue = 9;
constexpr std::uint8_t light_cyan = 11;
constexpr std::uint8_t light_red = 12;
constexpr std::uint8_t yellow = 14;
constexpr std::uint8_t white = 15;
constexpr int keep_colour = -1;

// One write of the closing screen: the colour set first (or none), the text (or nothing),
// and whether a line break follows.
struct ClosingWrite {
    int colour;
    const char* text;
    bool line_break;
};

constexpr ClosingWrite closing_screen[] = {
    {white, "  Call ", false},
    {light_blue, "Corvisham BBS ", false},
    {white, "(", false},
    {light_red, common::phone_area_code, false},
    {white, "-", false},
    {light_red, common::phone_exchange, false},
    {white, "-", false},
    {light_red, common::phone_line, false},
    {white, ").", true},
    {keep_colour, nullptr, true},
    // 79 characters: the line break after it moves to the next row, with no empty row.
    {keep_colour, "  Specializing in programming and demo/intro files, help, and discussion.  Tons", true},
    {keep_colour, "of files, CD-Rom, and many users (some of which know what they're talking about", true},
    {keep_colour, ":) ) who can help/talk with you about coding.", true},
    {keep_colour, nullptr, true},
    {light_blue, "KVD ", false},
    {white, "is a distribution site for:", true},
    {yellow, "  Halvorsk", true},
    {keep_colour, "  RZB", true},
    {keep_colour, "  Dunmarrow", true},
    {keep_colour, "  BRU-KEZ", true},
    {keep_colour, "  Glimmerfell", true},
    {keep_colour, "  XKN", true},
    {keep_colour, nullptr, true},
    {white, "  -- ", false},
    {light_blue, "Oskrel ", false},
    {light_cyan, "/ ", false},
    {light_blue, "Halvorsk", true},
};

}  // namespace

void build_picture() {
    common::seed_random_source();
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    // From here until the logo fades in, every register is black: the build is unseen.
    palette::capture_and_blank_palette();

    landscape::seed_tile_corners();
    landscape::grow_tiles();
    landscape::smooth_seams();
    landscape::blur_landscape();
    // After the blur, so the letters keep hard edges; before recentring, so they move too.
    lettering::draw_block_logo();
    landscape::recentre_picture();
    lettering::draw_left_strip();
    lettering::draw_right_strip();
}

void play_intro() {
    build_picture();
    palette::fade_in_logo();
    palette::fade_in_palette();
    palette::run_show_loop();
    palette::fade_out();
    palette::return_to_text_mode();
}

void write_closing_screen() {
    platform::clear_screen();
    for (const ClosingWrite& write : closing_screen) {
        if (write.colour != keep_colour) platform::set_text_colour(std::uint8_t(write.colour));
        if (write.text) platform::write_text(write.text);
        if (write.line_break) platform::end_line();
    }
}

void run() {
    play_intro();
    write_closing_screen();
    platform::exit_process(0);
}

}  // namespace advert
