// The CPU drawer: each frame converted and scaled into the window's surface (picture_scale.h).
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/drawer.h"

namespace platform::window::cpu_drawer {
namespace {

struct CpuDrawerState {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the window surface the layout is for
    Layout layout;
    SDL_Surface* shadow = nullptr;   // for a window surface that is not 32-bit xRGB
    CpuPicture picture;
};

// Never destroyed, as the process's state.
CpuDrawerState& state = *new CpuDrawerState;

// Makes what the layout decides for surface: the scale tables, the shadow surface where the
// window's is not 32-bit xRGB, and the letterbox in black. False when it cannot be drawn on.
bool follow_layout(SDL_Surface* surface) {
    const host::PictureRect& picture = state.layout.picture;
    lay_out_cpu_picture(state.picture, picture);
    if (state.shadow) {
        SDL_FreeSurface(state.shadow);
        state.shadow = nullptr;
    }
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        // Scaled into a 32-bit xRGB surface of its own, then converted by SDL's blit.
        state.shadow = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32,
                                                      SDL_PIXELFORMAT_RGB888);
        if (!state.shadow) return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    return true;
}

void invalidate() { state.layout.stale = true; }

bool draw(const process::Frame& frame, std::uint64_t, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(state.window);
    if (!surface) return false;
    if (surface != state.surface) state.layout.stale = true;
    const bool relayout = lay_out(state.layout, surface->w, surface->h);
    state.surface = surface;
    if (relayout && !follow_layout(surface)) {
        state.layout.stale = true;  // try again at the next frame
        return false;
    }

    const host::PictureRect& picture = state.layout.picture;
    SDL_Surface* target = state.shadow ? state.shadow : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    if (!state.shadow) pixels += std::int64_t(picture.y) * pitch + picture.x;
    fill_cpu_picture(state.picture, frame, picture, pixels, pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
    if (state.shadow) SDL_BlitSurface(state.shadow, nullptr, surface, &rect);
    if (relayout || whole)  // the letterbox too, after a change or an exposure
        SDL_UpdateWindowSurface(state.window);
    else
        SDL_UpdateWindowSurfaceRects(state.window, &rect, 1);
    return true;
}

bool shows_crt() { return true; }

}  // namespace

const Drawer drawer{invalidate, draw, shows_crt};

void attach(SDL_Window* window) { state.window = window; }

}  // namespace platform::window::cpu_drawer
