// Which video the host programs show the emulated VGA on: the SDL window.
//
// The one place where a program's video is chosen; a second video (another table of
// process::Video) is chosen here at start-up.
#include "platform/unix/process.h"
#include "platform/window/window.h"

namespace platform::process {

const Video& host_video() { return window::video; }

}  // namespace platform::process
