// The picture's layout in a drawable, the look the drawers draw and the CPU path's picture,
// for every drawer. No SDL here: the Xlib drawer, which the screensaver's video uses without
// SDL, shares them.
#include "platform/host/frame.h"
#include "platform/window/drawer.h"
#include "platform/window/pacing_hooks.h"

namespace platform::window {

namespace {
look::Look the_look = look::Look::sharp;
}  // namespace

void set_look(look::Look look) { the_look = look; }
look::Look current_look() { return the_look; }

bool lay_out(Layout& layout, int drawable_width, int drawable_height) {
    if (!layout.stale && drawable_width == layout.drawable_width && drawable_height == layout.drawable_height)
        return false;
    layout.drawable_width = drawable_width;
    layout.drawable_height = drawable_height;
    layout.picture = host::fit_picture(drawable_width, drawable_height);
    layout.stale = false;
    return true;
}

void lay_out_cpu_picture(CpuPicture& cpu, const host::PictureRect& picture) {
    build_scale_axis(frame_width, picture.width, cpu.columns);
    build_scale_axis(frame_height, picture.height, cpu.rows);
    cpu.crt_drawn = the_look == look::Look::crt && cpu.crt.lay_out(picture.width, picture.height);
}

void fill_cpu_picture(CpuPicture& cpu, const process::Frame& frame, const host::PictureRect& picture,
                      std::uint32_t* pixels, int pitch) {
    if (pacing_hooks::hooks.fill_picture) {
        pacing_hooks::hooks.fill_picture(frame, pixels, pitch, picture.width, picture.height);
        return;
    }
    if (cpu.crt_drawn) {
        cpu.crt.draw(frame.canvas, frame.registers, pixels, pitch);
        return;
    }
    host::convert_frame_xrgb8888(frame.canvas, frame.registers, cpu.frame_pixels);
    scale_picture(cpu.frame_pixels, frame_width, cpu.columns, cpu.rows, pixels, pitch, cpu.scale_scratch);
}

}  // namespace platform::window
