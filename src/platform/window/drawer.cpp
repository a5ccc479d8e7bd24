// The drawer's choice between the GPU and the CPU (the picture's layout for both and the CPU
// path's picture are in cpu_picture.cpp).
#include "platform/window/drawer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "platform/window/drawer_x11.h"

namespace platform::window {

namespace {

constexpr const char* cpu_path = "CPU: converted and scaled into the window's surface";
constexpr const char* x11_path = "CPU: converted and scaled, put on screen through Xlib";

// The SDL window the Xlib drawer draws into, for its size.
SDL_Window* xlib_window = nullptr;

void xlib_window_size(int& width, int& height) { SDL_GetWindowSize(xlib_window, &width, &height); }

// The Xlib drawer on the SDL window's X window, as the window has always used it: XPutImage
// alone, and every frame put whole.
bool attach_xlib_drawer(SDL_Window* window, char* why, std::size_t why_size) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::snprintf(why, why_size, "the display's pixel format is one SDL cannot draw into");
        return false;
    }
    xlib_window = window;
    const x11_drawer::Target target{info.info.x11.display, info.info.x11.window, xlib_window_size, false, false};
    return x11_drawer::attach(target, why, why_size);
}

// The CPU path, described by the words in format (one %s: cpu_path or x11_path). Where SDL
// has no window surface for the window's pixel format (30-bit deep colour, 8-bit
// pseudo-colour), or only an 8-bit one, it draws through Xlib instead; nullptr, with the
// reason in description, where the visual cannot show the picture at all.
const Drawer* cpu_path_drawer(SDL_Window* window, const char* format, char* description,
                              std::size_t description_size) {
    // 15 bits and more: SDL's window surface, converted by SDL's blit where it is not xRGB.
    const Uint32 surface_format = SDL_GetWindowPixelFormat(window);
    if (surface_format != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(surface_format) >= 15) {
        std::snprintf(description, description_size, format, cpu_path);
        cpu_drawer::attach(window);
        return &cpu_drawer::drawer;
    }
    if (!attach_xlib_drawer(window, description, description_size)) return nullptr;
    std::snprintf(description, description_size, format, x11_path);
    return &x11_drawer::drawer;
}

// The GPU path: SDL's renderer for the sharp look, the GL drawer's context for the crt look
// where it could be made and the picture has room for the look's lines.
bool gl_ready = false;

void gpu_invalidate() {
    gpu_drawer::drawer.invalidate();
    if (gl_ready) gl_drawer::drawer.invalidate();
}

bool gpu_draw(const process::Frame& frame, std::uint64_t content, bool whole) {
    if (current_look() == look::Look::crt && gl_ready && gl_drawer::line_count() > 0)
        return gl_drawer::drawer.draw(frame, content, whole);
    return gpu_drawer::drawer.draw(frame, content, whole);
}

bool gpu_shows_crt() { return gl_ready; }

const Drawer gpu_path{gpu_invalidate, gpu_draw, gpu_shows_crt};

}  // namespace

// Tries SDL's hardware renderer unless the CPU path was asked for, and keeps it where it is
// a GPU's (or the GPU path was asked for).
const Drawer* open_drawer(SDL_Window* window, DrawingRequest request, bool opengl_window,
                          char* description, std::size_t description_size) {
    if (request == DrawingRequest::cpu)
        return cpu_path_drawer(window, "%s (CORVISHAM_DRAWING=cpu)", description, description_size);
    if (request == DrawingRequest::no_gpu)
        return cpu_path_drawer(window, "%s (no GPU device: OpenGL would be a software rasteriser)", description,
                               description_size);
    if (!opengl_window) return cpu_path_drawer(window, "%s (no OpenGL window)", description, description_size);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    char name[96] = "none";
    bool software = true;
    if (renderer) {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        const char* gl_renderer = nullptr;
        if (std::strncmp(info.name, "opengl", 6) == 0) {
            using GetString = const unsigned char* (*)(unsigned);
            constexpr unsigned gl_renderer_name = 0x1F01;  // GL_RENDERER
            if (auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                gl_renderer = reinterpret_cast<const char*>(get_string(gl_renderer_name));
        }
        std::snprintf(name, sizeof name, "%s%s%s", info.name, gl_renderer ? " on " : "",
                      gl_renderer ? gl_renderer : "");
        software = is_software_renderer(gl_renderer ? gl_renderer : info.name);
    }
    if (use_gpu(request, renderer != nullptr, software)) {
        gpu_drawer::attach(renderer);
        char crt[120];
        gl_ready = gl_drawer::attach(window, crt, sizeof crt);
        std::snprintf(description, description_size, "GPU: SDL renderer %s%s; crt look: %s", name,
                      request == DrawingRequest::gpu ? " (CORVISHAM_DRAWING=gpu)" : "", crt);
        return &gpu_path;
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    char format[140];
    std::snprintf(format, sizeof format, "%%s (SDL's renderer: %s%s)", name, renderer ? ", a software rasteriser" : "");
    return cpu_path_drawer(window, format, description, description_size);
}

}  // namespace platform::window
