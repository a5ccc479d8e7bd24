// advert's build from seeding to lettering, in the intro sequence's order.
#include "picture.h"

#include "common/random.h"
#include "display/display.h"
#include "landscape/landscape.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "palette/fades.h"

namespace bench_picture {

void build_picture() {
    common::seed_random_source();
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::green);
    // Needs the ramp already loaded, because it captures those colours before blanking the
    // registers to keep the build unseen.
    palette::capture_and_blank_palette();
    landscape::seed_tile_corners();
    landscape::grow_tiles();
    landscape::smooth_seams();
    landscape::blur_landscape();
    // Drawn before recentring, so the logo moves with the landscape by recentre_shift_columns; the
    // strips follow the move and keep their own columns.
    lettering::draw_block_logo();
    landscape::recentre_picture();
    lettering::draw_left_strip();
    lettering::draw_right_strip();
}

}  // namespace bench_picture
