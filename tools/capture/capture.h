// One capture: measure the run, run it again with the observer recording, write the outputs.
#pragma once

#include "options.h"
#include "progress.h"

namespace capture {

// Called by main with parsed options. Writes every requested output, or none: on any failure
// it throws CaptureError or files::FileError (UsageError, before anything is written, when
// two outputs are one file under two names, a frame or range is not in the run, or a video
// cannot be written where it is asked for) and leaves no output file behind (an existing file keeps its old contents; what went straight into a
// device, FIFO or standard output stays written).
void run_capture(const CaptureOptions& options, Progress& progress);

}  // namespace capture
