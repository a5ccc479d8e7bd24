// The X11 drawer: the CPU path on an X visual SDL has no window surface for (30-bit deep
// colour, 8-bit pseudo-colour), put on screen through Xlib.
//
// 30-bit (and any true-colour visual of 32 bits a pixel): each frame converted and scaled as
// on the CPU path, then each pixel put into the visual's own layout through three tables of
// the 256 levels (10-bit channels widened by repeating the level's bits). 8-bit
// pseudo-colour: the window gets a colour map of its own whose 256 entries are the DAC's
// registers, as the VGA's DAC is, and the canvas is scaled by nearest sampling in palette
// indices; the letterbox is index 0, as the VGA's border is. Other visuals cannot show the
// picture: attach says why.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frame_format.h"
#include "platform/window/drawer.h"

namespace platform::window::x11_drawer {
namespace {

enum class Kind { true_colour, indexed };

struct X11DrawerState {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    ::Window x_window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Kind kind = Kind::true_colour;
    std::uint32_t channel_values[3][256] = {};  // the true-colour kind: each 8-bit level as
                                                // the visual's red, green, blue bits
    GC gc = nullptr;
    Colormap colours = 0;                      // the indexed kind's own colour map
    DacEntry stored[256] = {};                 // what the colour map holds
    bool colours_stored = false;
    XImage* image = nullptr;                   // the picture's rectangle in the visual's format
    Layout layout;
    CpuPicture cpu;                            // the true-colour kind's conversion and scaling
    std::uint32_t* scaled = nullptr;           // the true-colour kind's picture in xRGB8888
    std::uint16_t nearest_column[host::max_picture_side];  // the indexed kind's canvas column of each dot
};

// Never destroyed, as the process's state.
X11DrawerState& state = *new X11DrawerState;

// Makes the picture's image (and scale tables) for the layout. False when out of memory.
bool follow_layout() {
    const host::PictureRect& picture = state.layout.picture;
    if (state.image) XDestroyImage(state.image);  // frees its pixels too
    state.image = nullptr;
    std::free(state.scaled);
    state.scaled = nullptr;
    const int bytes_per_pixel = state.kind == Kind::indexed ? 1 : 4;
    const std::size_t line = (std::size_t(picture.width) * bytes_per_pixel + 3) & ~std::size_t(3);
    char* pixels = static_cast<char*>(std::malloc(line * std::size_t(picture.height)));
    if (!pixels) return false;
    state.image = XCreateImage(state.display, state.visual, unsigned(state.depth), ZPixmap, 0, pixels,
                               unsigned(picture.width), unsigned(picture.height), 32, int(line));
    if (!state.image) {
        std::free(pixels);
        return false;
    }
    // The pixels are written in this machine's byte order; Xlib swaps them where the server's
    // differs.
    state.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    for (int x = 0; x < picture.width; ++x)
        state.nearest_column[x] = std::uint16_t(x * frame_width / picture.width);
    if (state.kind == Kind::true_colour) {
        lay_out_cpu_picture(state.cpu, picture);
        state.scaled = static_cast<std::uint32_t*>(
            std::malloc(std::size_t(picture.width) * std::size_t(picture.height) * 4));
        if (!state.scaled) return false;
    }
    return true;
}

void invalidate() { state.layout.stale = true; }

// The DAC's registers into the indexed kind's colour map, where they changed.
void store_colours(const DacEntry* registers) {
    if (state.colours_stored && std::memcmp(state.stored, registers, sizeof state.stored) == 0) return;
    Rgb8 wide[256];
    widen_registers(registers, wide);
    XColor colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].pixel = unsigned(i);
        colours[i].red = std::uint16_t(wide[i].red * 257);
        colours[i].green = std::uint16_t(wide[i].green * 257);
        colours[i].blue = std::uint16_t(wide[i].blue * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(state.display, state.colours, colours, 256);
    std::memcpy(state.stored, registers, sizeof state.stored);
    state.colours_stored = true;
}

// The canvas scaled by nearest sampling into the image, in palette indices.
void fill_indexed(const process::Frame& frame) {
    const host::PictureRect& picture = state.layout.picture;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* source = frame.canvas + (y * frame_height / picture.height) * frame_width;
        auto* out = reinterpret_cast<std::uint8_t*>(state.image->data) + std::size_t(y) * state.image->bytes_per_line;
        for (int x = 0; x < picture.width; ++x) out[x] = source[state.nearest_column[x]];
    }
}

// The scaled xRGB8888 picture into the image in the visual's pixel format.
void to_visual(int width, int height) {
    const auto& values = state.channel_values;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = state.scaled + std::size_t(y) * std::size_t(width);
        auto* out = reinterpret_cast<std::uint32_t*>(state.image->data + std::size_t(y) * state.image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = in[x];
            out[x] = values[0][(pixel >> 16) & 0xFF] | values[1][(pixel >> 8) & 0xFF] | values[2][pixel & 0xFF];
        }
    }
}

// Each 8-bit level as a channel of mask: widened by repeating its bits where the channel has
// more (10 bits: 0 -> 0, 255 -> 1023), cut to its top bits where fewer. False for a mask
// that is not one run of bits.
bool build_channel(unsigned long mask, std::uint32_t* values) {
    if (!mask) return false;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    if ((mask >> shift) != (1UL << bits) - 1 || bits > 16) return false;
    for (std::uint32_t level = 0; level < 256; ++level) {
        std::uint32_t value = 0;
        for (int filled = 0; filled < bits; filled += 8) {  // the level's bits, again and again
            const int left = bits - filled;
            value |= left >= 8 ? level << (left - 8) : level >> (8 - left);
        }
        values[level] = value << shift;
    }
    return true;
}

bool draw(const process::Frame& frame, std::uint64_t, bool whole) {
    int width = 0, height = 0;
    SDL_GetWindowSize(state.window, &width, &height);
    const bool relayout = lay_out(state.layout, width, height);
    if (relayout && !follow_layout()) {
        state.layout.stale = true;  // try again at the next frame
        return false;
    }
    const host::PictureRect& picture = state.layout.picture;
    if (state.kind == Kind::indexed) {
        store_colours(frame.registers);
        fill_indexed(frame);
    } else {
        fill_cpu_picture(state.cpu, frame, picture, state.scaled, picture.width);
        to_visual(picture.width, picture.height);
    }
    if (relayout || whole) {  // the letterbox: black, or index 0 as the VGA's border
        XSetForeground(state.display, state.gc, 0);
        XFillRectangle(state.display, state.x_window, state.gc, 0, 0, unsigned(width), unsigned(height));
    }
    XPutImage(state.display, state.x_window, state.gc, state.image, 0, 0, picture.x, picture.y,
              unsigned(picture.width), unsigned(picture.height));
    XFlush(state.display);
    return true;
}

// Not in 256 colours: the look's light needs true colour.
bool shows_crt() { return state.kind != Kind::indexed; }

}  // namespace

const Drawer drawer{invalidate, draw, shows_crt};

bool attach(SDL_Window* window, char* why, std::size_t why_size) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::snprintf(why, why_size, "the display's pixel format is one SDL cannot draw into");
        return false;
    }
    state.window = window;
    state.display = info.info.x11.display;
    state.x_window = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(state.display, state.x_window, &attributes)) {
        std::snprintf(why, why_size, "its window has no attributes");
        return false;
    }
    state.visual = attributes.visual;
    state.depth = attributes.depth;
    XVisualInfo wanted;
    wanted.visualid = XVisualIDFromVisual(state.visual);
    int found = 0;
    XVisualInfo* visual = XGetVisualInfo(state.display, VisualIDMask, &wanted, &found);
    if (!visual || found < 1) {
        std::snprintf(why, why_size, "its window's visual is unknown");
        return false;
    }
    const int visual_class = visual->c_class;
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    const int colour_entries = visual->colormap_size;
    XFree(visual);
    int bits_per_pixel = 0;
    int formats = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(state.display, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == state.depth) bits_per_pixel = list[i].bits_per_pixel;
        XFree(list);
    }
    if ((visual_class == TrueColor || visual_class == DirectColor) && bits_per_pixel == 32) {
        state.kind = Kind::true_colour;
        for (int channel = 0; channel < 3; ++channel) {
            if (!build_channel(masks[channel], state.channel_values[channel])) {
                std::snprintf(why, why_size, "its %d-bit colour has a pixel layout of its own", state.depth);
                return false;
            }
        }
    } else if (visual_class == PseudoColor && state.depth == 8 && bits_per_pixel == 8 && colour_entries == 256) {
        state.kind = Kind::indexed;
        state.colours = XCreateColormap(state.display, state.x_window, state.visual, AllocAll);
        if (!state.colours) {
            std::snprintf(why, why_size, "its 8-bit pseudo-colour has no free colour map");
            return false;
        }
        XSetWindowColormap(state.display, state.x_window, state.colours);
        // Installed at once, for a display without a window manager; one installs the colour
        // map of the window with the focus.
        XInstallColormap(state.display, state.colours);
    } else {
        std::snprintf(why, why_size, "its %d-bit colour visual cannot show 256 colours of the program's choice",
                      state.depth);
        return false;
    }
    state.gc = XCreateGC(state.display, state.x_window, 0, nullptr);
    return true;
}

}  // namespace platform::window::x11_drawer
