// The window's drawer: puts handed-over frames into the window, on the CPU or on the GPU.
//
// Main thread only. The drawer owns every surface, renderer and texture; the window file owns
// the SDL window and its events and reaches the drawer through this header alone. Two
// implementations: drawer_cpu.cpp converts and scales into the window's surface,
// drawer_gpu.cpp draws through SDL's renderer, and drawer_gl.cpp the crt look on the GPU
// through an OpenGL ES 2 context of its own; drawer.cpp chooses one (drawing_path.h's
// rules) and lays the picture out for all. Where SDL has no window surface for the X visual
// (30-bit, 8-bit pseudo-colour), drawer_x11.cpp does the CPU path's work through Xlib; it
// takes an X display and window, not SDL's, so the screensaver's video draws with it too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/frame_format.h"
#include "platform/host/picture_fit.h"
#include "platform/look/look.h"
#include "platform/unix/process.h"
#include "platform/window/drawing_path.h"
#include "platform/window/picture_scale.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::window {

struct Drawer {
    // Called when what the drawer drew on may be gone: the window's size or surface
    // changed, or the renderer lost its textures. The next draw lays out and draws anew.
    void (*invalidate)();
    // Called to show frame, whose offer's content number is content. whole: something
    // covered the window, so the letterbox is put on screen again too. False when the window
    // has nothing that can be drawn on (tried again at the next frame).
    bool (*draw)(const process::Frame& frame, std::uint64_t content, bool whole);
    // Whether it can draw the crt look (set_look); where not, it draws sharp.
    bool (*shows_crt)();
};

// The look the drawers draw: set by the window at start (CORVISHAM_LOOK) and by its hotkey,
// followed by an invalidate.
void set_look(look::Look look);
look::Look current_look();

// Called once by the window when it is made (opengl_window: made with SDL_WINDOW_OPENGL, or
// false when that failed). Chooses the drawer and writes which it is, in a few words, into
// description; nullptr when the window's visual cannot show the picture at all, and then
// description says why ("its 8-bit ... colour cannot show 256 colours of its choice").
const Drawer* open_drawer(SDL_Window* window, DrawingRequest request, bool opengl_window,
                          char* description, std::size_t description_size);

// Where the picture sits in a drawable, for both drawers.
struct Layout {
    int drawable_width = 0;
    int drawable_height = 0;
    host::PictureRect picture{0, 0, 0, 0};
    bool stale = true;  // invalidated: lay out again whatever the size
};

// Called by a drawer at each draw with its drawable's size in pixels (the window surface's,
// or the renderer's output). Lays the picture out when the size changed or the layout is
// stale, and then returns true: the drawer makes what depends on the layout anew.
bool lay_out(Layout& layout, int drawable_width, int drawable_height);

// The CPU path's picture, for the CPU and the X11 drawers: the frame looked up through the
// DAC and scaled into the picture's rectangle in xRGB8888 (picture_scale.h), or drawn there
// by the crt look where that is the look and the picture has room for its lines.
struct CpuPicture {
    ScaleAxis columns;
    ScaleAxis rows;
    std::uint32_t frame_pixels[frame_width * frame_height];
    std::uint32_t scale_scratch[scale_scratch_pixels];
    look::CrtPicture crt;
    bool crt_drawn = false;  // the layout's look is crt, with its lines
};

// Called by a drawer when its layout changed: the scale tables for the picture's size.
void lay_out_cpu_picture(CpuPicture& cpu, const host::PictureRect& picture);

// Called by a drawer at each draw: the picture's width x height pixels into pixels (pitch
// pixels a row), or what the pacing report's fill_picture hook puts there instead.
void fill_cpu_picture(CpuPicture& cpu, const process::Frame& frame, const host::PictureRect& picture,
                      std::uint32_t* pixels, int pitch);

// The drawers, for open_drawer.
namespace cpu_drawer {
extern const Drawer drawer;
void attach(SDL_Window* window);
}  // namespace cpu_drawer
namespace x11_drawer {
extern const Drawer drawer;  // attached through drawer_x11.h, which takes an X window
}  // namespace x11_drawer
namespace gpu_drawer {
extern const Drawer drawer;
void attach(SDL_Renderer* renderer);
}  // namespace gpu_drawer
namespace gl_drawer {
extern const Drawer drawer;
// Makes its OpenGL ES 2 context on window and the crt look's shader in it, and says on which
// renderer in description; false, with the reason there, where it cannot.
bool attach(SDL_Window* window, char* description, std::size_t description_size);
// The crt look's lines for the window's drawable as it is now, the picture laid out anew where
// that changed; 0 where the picture has no room for them.
int line_count();
}  // namespace gl_drawer

}  // namespace platform::window
