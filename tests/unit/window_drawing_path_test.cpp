// The window's choice of drawing path: the GPU where SDL's renderer is a GPU's, or when asked.
#include <gtest/gtest.h>

#include "platform/window/drawing_path.h"

namespace {

using namespace platform::window;

TEST(DrawingPath, SoftwareRasterisersKeepTheCpuPathUnlessTheGpuIsAskedFor) {
    const struct {
        const char* renderer;
        bool software;
    } renderers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Software Rasterizer", true},
        {"software", true},   // SDL's own, not OpenGL
        {nullptr, true},      // nothing to tell by
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    };
    for (const auto& r : renderers)
        EXPECT_EQ(is_software_renderer(r.renderer), r.software) << (r.renderer ? r.renderer : "(none)");

    EXPECT_EQ(drawing_request(nullptr), DrawingRequest::automatic);
    EXPECT_EQ(drawing_request("gpu"), DrawingRequest::gpu);
    EXPECT_EQ(drawing_request("cpu"), DrawingRequest::cpu);
    EXPECT_EQ(drawing_request("GPU please"), DrawingRequest::automatic);

    // request, renderer made, software -> GPU path
    EXPECT_TRUE(use_gpu(DrawingRequest::automatic, true, false));
    EXPECT_FALSE(use_gpu(DrawingRequest::automatic, true, true));
    EXPECT_TRUE(use_gpu(DrawingRequest::gpu, true, true));
    EXPECT_FALSE(use_gpu(DrawingRequest::gpu, false, true));   // nothing to draw with
    EXPECT_FALSE(use_gpu(DrawingRequest::cpu, true, false));
}

// With no GPU device the choice left to the window goes to the CPU path before any renderer
// is tried; a choice made in the environment stands.
TEST(DrawingPath, NoGpuDeviceSkipsTheRendererUnlessADrawingWasAskedFor) {
    const struct {
        DrawingRequest request;
        bool gpu_device;
        DrawingRequest expected;
    } cases[] = {
        {DrawingRequest::automatic, false, DrawingRequest::no_gpu},
        {DrawingRequest::automatic, true, DrawingRequest::automatic},
        {DrawingRequest::gpu, false, DrawingRequest::gpu},
        {DrawingRequest::cpu, false, DrawingRequest::cpu},
        {DrawingRequest::cpu, true, DrawingRequest::cpu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(automatic_request(c.request, c.gpu_device), c.expected)
            << int(c.request) << (c.gpu_device ? " with" : " without") << " a GPU device";
    EXPECT_FALSE(use_gpu(DrawingRequest::no_gpu, true, false));
}

}  // namespace
