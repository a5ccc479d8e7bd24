// Which way the window draws its frames: on the CPU into the window's surface, or on the GPU.
//
// The GPU path uploads the 320 x 200 frame when it changes, pre-scales it by whole factors
// with nearest sampling into a texture, and finishes with a linear scale to the picture: the
// same two steps the CPU path folds into one pass (picture_scale.h). It is taken where SDL
// gives a hardware renderer; a software rasteriser (llvmpipe, softpipe, SwiftShader, as under
// Xvfb) would only do the CPU path's work more slowly, so the CPU path stays there. The
// environment variable CORVISHAM_DRAWING=gpu or =cpu forces either. No SDL here: the window
// backend and the tests share these rules.
#pragma once

#include <cstring>
#include <initializer_list>

namespace platform::window {

// no_gpu: the choice left to the window, on a machine with no GPU device, where OpenGL could
// only be a software rasteriser (see automatic_request).
enum class DrawingRequest { automatic, cpu, gpu, no_gpu };

// Called once at start-up with CORVISHAM_DRAWING's value (nullptr when unset). Anything but
// "gpu" or "cpu" leaves the choice to the window.
inline DrawingRequest drawing_request(const char* value) {
    if (value && std::strcmp(value, "gpu") == 0) return DrawingRequest::gpu;
    if (value && std::strcmp(value, "cpu") == 0) return DrawingRequest::cpu;
    return DrawingRequest::automatic;
}

// Called at start-up, before any window, with whether the machine has a GPU device: a DRM node
// (/dev/dri/card* or renderD*, which Mesa's hardware drivers open) or NVIDIA's (/dev/nvidia*).
// Without one, OpenGL can only be a software rasteriser, on which the CPU path is kept
// anyway: the window is made for the CPU path at once, without trying SDL's renderer first
// (which takes longer than the rest of the start-up). A request made in the environment stands.
constexpr DrawingRequest automatic_request(DrawingRequest request, bool gpu_device) {
    return request == DrawingRequest::automatic && !gpu_device ? DrawingRequest::no_gpu : request;
}

// Called with the OpenGL renderer string (GL_RENDERER) of SDL's renderer, or its SDL name
// when it is not OpenGL. Whether it rasterises on the CPU.
inline bool is_software_renderer(const char* name) {
    if (!name) return true;
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "software"})
        if (std::strstr(name, software)) return true;
    return false;
}

// Called once a renderer was tried (renderer_made: SDL gave one; software: what
// is_software_renderer said of it). Whether the GPU path is taken.
constexpr bool use_gpu(DrawingRequest request, bool renderer_made, bool software) {
    if (!renderer_made || request == DrawingRequest::cpu || request == DrawingRequest::no_gpu) return false;
    return request == DrawingRequest::gpu || !software;
}

}  // namespace platform::window
