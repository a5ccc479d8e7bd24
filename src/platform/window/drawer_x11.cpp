// The X11 drawer: the CPU path on an X visual SDL has no window surface for (30-bit deep
// colour, 8-bit pseudo-colour), put on screen through Xlib; and the screensaver's drawer on
// every visual it may be given. No SDL: it draws into any X window (drawer_x11.h).
//
// True colour of 32, 24 or 16 bits a pixel (30, 24, 16 and 15-bit depths): each frame
// converted and scaled as on the CPU path, then each pixel put into the visual's own layout
// through three tables of the 256 levels (10-bit channels widened by repeating the level's
// bits, 5 and 6-bit ones cut to their top bits). 8-bit
// pseudo-colour: the window gets a colour map of its own whose 256 entries are the DAC's
// registers, as the VGA's DAC is, and the canvas is scaled by nearest sampling in palette
// indices; the letterbox is index 0, as the VGA's border is. Other visuals cannot show the
// picture: attach says why.
#include "platform/window/drawer_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frame_format.h"

namespace platform::window::x11_drawer {
namespace {

enum class Kind { true_colour, indexed };

struct X11DrawerState {
    Target target{};
    Display* display = nullptr;
    ::Window x_window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int bytes_per_pixel = 4;                   // in the image: 4, 3 or 2 (true colour), 1
    bool plain_xrgb = false;                   // the visual's pixels are xRGB8888: the CPU path
                                               // scales straight into the image
    Kind kind = Kind::true_colour;
    std::uint32_t channel_values[3][256] = {};  // the true-colour kind: each 8-bit level as
                                                // the visual's red, green, blue bits
    GC gc = nullptr;
    Colormap colours = 0;                      // the indexed kind's own colour map
    DacEntry stored[256] = {};                 // what the colour map holds
    bool colours_stored = false;
    XImage* image = nullptr;                   // the picture's rectangle in the visual's format
    bool image_shared = false;                 // in MIT-SHM memory, attached to the server
    bool shared_refused = false;               // the server refused it once: not asked again
    XShmSegmentInfo segment{};
    std::uint8_t put_canvas[frame_width * frame_height] = {};  // the indexed kind's canvas put last
    bool canvas_put = false;
    Layout layout;
    CpuPicture cpu;                            // the true-colour kind's conversion and scaling
    std::uint32_t* scaled = nullptr;           // the true-colour kind's picture in xRGB8888
    std::uint16_t nearest_column[host::max_picture_side];  // the indexed kind's canvas column of each dot
};

// Never destroyed, as the process's state.
X11DrawerState& state = *new X11DrawerState;

void release_image() {
    if (!state.image) return;
    if (state.image_shared) {
        XShmDetach(state.display, &state.segment);
        XSync(state.display, False);
        shmdt(state.segment.shmaddr);
        state.image->data = nullptr;  // not Xlib's to free
        state.image_shared = false;
    }
    XDestroyImage(state.image);  // frees its pixels, where they are Xlib's
    state.image = nullptr;
}

// An X error while the shared memory is attached: the server refused it.
bool attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

// The picture's image in memory shared with the server. False where the server refuses it
// (it then stays refused) or there is none to share.
bool make_shared_image(unsigned width, unsigned height) {
    constexpr int native_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (state.shared_refused || !XShmQueryExtension(state.display) || ImageByteOrder(state.display) != native_order)
        return false;
    XImage* image = XShmCreateImage(state.display, state.visual, unsigned(state.depth), ZPixmap, nullptr,
                                    &state.segment, width, height);
    if (!image) return false;
    state.segment.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (state.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    state.segment.shmaddr = image->data = static_cast<char*>(shmat(state.segment.shmid, nullptr, 0));
    state.segment.readOnly = False;
    bool attached = state.segment.shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        XSync(state.display, False);
        attach_failed = false;
        auto* previous = XSetErrorHandler(note_attach_error);
        XShmAttach(state.display, &state.segment);
        XSync(state.display, False);
        XSetErrorHandler(previous);
        attached = !attach_failed;
        if (!attached) shmdt(state.segment.shmaddr);
    }
    // Freed by the kernel once both sides have let go, however the process ends.
    shmctl(state.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        state.shared_refused = true;
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    state.image = image;
    state.image_shared = true;
    return true;
}

// Makes the picture's image (and scale tables) for the layout. False when out of memory.
bool follow_layout() {
    const host::PictureRect& picture = state.layout.picture;
    release_image();
    std::free(state.scaled);
    state.scaled = nullptr;
    state.canvas_put = false;
    if (!state.target.shared_memory || !make_shared_image(unsigned(picture.width), unsigned(picture.height))) {
        const std::size_t line = (std::size_t(picture.width) * std::size_t(state.bytes_per_pixel) + 3) & ~std::size_t(3);
        char* pixels = static_cast<char*>(std::malloc(line * std::size_t(picture.height)));
        if (!pixels) return false;
        state.image = XCreateImage(state.display, state.visual, unsigned(state.depth), ZPixmap, 0, pixels,
                                   unsigned(picture.width), unsigned(picture.height), 32, int(line));
        if (!state.image) {
            std::free(pixels);
            return false;
        }
        // The pixels are written in this machine's byte order; Xlib swaps them where the
        // server's differs.
        state.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    }
    for (int x = 0; x < picture.width; ++x)
        state.nearest_column[x] = std::uint16_t(x * frame_width / picture.width);
    if (state.kind == Kind::true_colour) {
        lay_out_cpu_picture(state.cpu, picture);
        if (state.plain_xrgb) return true;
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

// The scaled xRGB8888 picture into the image in the visual's pixel format, each pixel in
// this machine's byte order.
template <typename Pixel>
void to_visual_as(int width, int height) {
    const auto& values = state.channel_values;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = state.scaled + std::size_t(y) * std::size_t(width);
        auto* out = reinterpret_cast<Pixel*>(state.image->data + std::size_t(y) * state.image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = in[x];
            out[x] = Pixel(values[0][(pixel >> 16) & 0xFF] | values[1][(pixel >> 8) & 0xFF] | values[2][pixel & 0xFF]);
        }
    }
}

// Three bytes a pixel, the low one first where this machine's order is little-endian.
void to_visual_packed(int width, int height) {
    const auto& values = state.channel_values;
    constexpr bool little = std::endian::native == std::endian::little;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = state.scaled + std::size_t(y) * std::size_t(width);
        auto* out = reinterpret_cast<std::uint8_t*>(state.image->data + std::size_t(y) * state.image->bytes_per_line);
        for (int x = 0; x < width; ++x, out += 3) {
            const std::uint32_t pixel = in[x];
            const std::uint32_t value = values[0][(pixel >> 16) & 0xFF] | values[1][(pixel >> 8) & 0xFF] | values[2][pixel & 0xFF];
            out[little ? 0 : 2] = std::uint8_t(value);
            out[1] = std::uint8_t(value >> 8);
            out[little ? 2 : 0] = std::uint8_t(value >> 16);
        }
    }
}

void to_visual(int width, int height) {
    if (state.bytes_per_pixel == 4)
        to_visual_as<std::uint32_t>(width, height);
    else if (state.bytes_per_pixel == 2)
        to_visual_as<std::uint16_t>(width, height);
    else
        to_visual_packed(width, height);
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
    state.target.size(width, height);
    const bool relayout = lay_out(state.layout, width, height);
    if (relayout && !follow_layout()) {
        state.layout.stale = true;  // try again at the next frame
        return false;
    }
    const host::PictureRect& picture = state.layout.picture;
    if (state.kind == Kind::indexed) {
        store_colours(frame.registers);
        const bool kept = state.target.colours_alone_when_canvas_kept && !relayout && !whole && state.canvas_put &&
                          std::memcmp(state.put_canvas, frame.canvas, sizeof state.put_canvas) == 0;
        if (kept) {
            XFlush(state.display);
            return true;
        }
        fill_indexed(frame);
        if (state.target.colours_alone_when_canvas_kept) {
            std::memcpy(state.put_canvas, frame.canvas, sizeof state.put_canvas);
            state.canvas_put = true;
        }
    } else if (state.plain_xrgb) {
        fill_cpu_picture(state.cpu, frame, picture, reinterpret_cast<std::uint32_t*>(state.image->data),
                         state.image->bytes_per_line / 4);
    } else {
        fill_cpu_picture(state.cpu, frame, picture, state.scaled, picture.width);
        to_visual(picture.width, picture.height);
    }
    if (relayout || whole) {  // the letterbox: black, or index 0 as the VGA's border
        XSetForeground(state.display, state.gc, 0);
        XFillRectangle(state.display, state.x_window, state.gc, 0, 0, unsigned(width), unsigned(height));
    }
    if (state.image_shared) {
        XShmPutImage(state.display, state.x_window, state.gc, state.image, 0, 0, picture.x, picture.y,
                     unsigned(picture.width), unsigned(picture.height), False);
        XSync(state.display, False);  // the server has read the image before it is written again
    } else {
        XPutImage(state.display, state.x_window, state.gc, state.image, 0, 0, picture.x, picture.y,
                  unsigned(picture.width), unsigned(picture.height));
        XFlush(state.display);
    }
    return true;
}

// Not in 256 colours: the look's light needs true colour.
bool shows_crt() { return state.kind != Kind::indexed; }

}  // namespace

const Drawer drawer{invalidate, draw, shows_crt};

bool attach(const Target& target, char* why, std::size_t why_size) {
    state.target = target;
    state.display = target.display;
    state.x_window = target.window;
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
    const bool packed = bits_per_pixel == 32 || bits_per_pixel == 24 || bits_per_pixel == 16;
    if ((visual_class == TrueColor || visual_class == DirectColor) && packed) {
        state.kind = Kind::true_colour;
        state.bytes_per_pixel = bits_per_pixel / 8;
        state.plain_xrgb = bits_per_pixel == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
        for (int channel = 0; channel < 3; ++channel) {
            if (!build_channel(masks[channel], state.channel_values[channel])) {
                std::snprintf(why, why_size, "its %d-bit colour has a pixel layout of its own", state.depth);
                return false;
            }
        }
    } else if (visual_class == PseudoColor && state.depth == 8 && bits_per_pixel == 8 && colour_entries == 256) {
        state.kind = Kind::indexed;
        state.bytes_per_pixel = 1;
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
