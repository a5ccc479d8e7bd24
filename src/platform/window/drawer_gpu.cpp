// The GPU drawer: the frame uploaded when it changed, pre-scaled by whole factors (nearest)
// into a texture, and drawn to the picture's rectangle with linear filtering; black around it.
#include <SDL2/SDL.h>

#include "platform/host/frame.h"
#include "platform/window/drawer.h"
#include "platform/window/picture_scale.h"

namespace platform::window::gpu_drawer {
namespace {

constexpr int canvas_bytes = frame_width * frame_height;

struct GpuDrawerState {
    SDL_Renderer* renderer = nullptr;
    Layout layout;                         // over the renderer's output size
    SDL_Texture* frame_texture = nullptr;  // the 320 x 200 frame, sampled nearest
    SDL_Texture* prescaled = nullptr;      // whole multiples of it, sampled linearly
    int prescaled_width = 0;
    int prescaled_height = 0;
    bool uploaded = false;                 // prescaled holds the offer of uploaded_content
    std::uint64_t uploaded_content = 0;
    std::uint32_t frame_pixels[canvas_bytes];
};

// Never destroyed, as the process's state.
GpuDrawerState& state = *new GpuDrawerState;

// Makes the pre-scaled texture the layout asks for, unless it is there already.
bool follow_layout() {
    const host::PictureRect& picture = state.layout.picture;
    const int wide = frame_width * prescale_factor(frame_width, picture.width);
    const int high = frame_height * prescale_factor(frame_height, picture.height);
    if (state.prescaled && wide == state.prescaled_width && high == state.prescaled_height) return true;
    if (state.prescaled) SDL_DestroyTexture(state.prescaled);
    state.prescaled = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        wide, high);
    if (!state.prescaled) return false;
    SDL_SetTextureScaleMode(state.prescaled, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(state.prescaled, SDL_BLENDMODE_NONE);
    state.prescaled_width = wide;
    state.prescaled_height = high;
    state.uploaded = false;
    return true;
}

// The textures may have lost their contents (a render target or device reset): upload again.
void invalidate() {
    state.layout.stale = true;
    state.uploaded = false;
}

bool draw(const process::Frame& frame, std::uint64_t content, bool) {
    SDL_Renderer* renderer = state.renderer;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
    if (lay_out(state.layout, width, height) && !follow_layout()) {
        state.layout.stale = true;  // try again at the next frame
        return false;
    }
    if (!state.frame_texture) {
        state.frame_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                frame_width, frame_height);
        if (!state.frame_texture) return false;
        SDL_SetTextureScaleMode(state.frame_texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(state.frame_texture, SDL_BLENDMODE_NONE);
    }
    if (!state.uploaded || state.uploaded_content != content) {
        host::convert_frame_xrgb8888(frame.canvas, frame.registers, state.frame_pixels);
        if (SDL_UpdateTexture(state.frame_texture, nullptr, state.frame_pixels, frame_width * 4) != 0 ||
            SDL_SetRenderTarget(renderer, state.prescaled) != 0 ||
            SDL_RenderCopy(renderer, state.frame_texture, nullptr, nullptr) != 0 ||
            SDL_SetRenderTarget(renderer, nullptr) != 0)
            return false;
        state.uploaded = true;
        state.uploaded_content = content;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const host::PictureRect& picture = state.layout.picture;
    const SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
    if (SDL_RenderCopy(renderer, state.prescaled, nullptr, &rect) != 0) return false;
    SDL_RenderPresent(renderer);
    return true;
}

bool shows_crt() { return false; }

}  // namespace

const Drawer drawer{invalidate, draw, shows_crt};

void attach(SDL_Renderer* renderer) {
    state.renderer = renderer;
}

}  // namespace platform::window::gpu_drawer
