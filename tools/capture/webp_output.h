// --webp: the run as an animated WebP through libwebp's WebPAnimEncoder, lossless and looping.
#pragma once

#include <memory>

#include "options.h"
#include "outputs.h"

namespace capture {

// Called by make_outputs. Throws CaptureError as OutputFile does.
std::unique_ptr<Output> make_webp_output(const WebpRequest& request);

}  // namespace capture
