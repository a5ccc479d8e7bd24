// The screensaver advert.scr: advert over the whole screen, in a preview, or its settings.
#pragma once

namespace saver::windows {

// Runs the screensaver as the arguments (the command line without the program's name) say,
// and gives its exit code: 0 when it ends by a key, a click or the mouse moved, 0 after the
// settings box, 2 for arguments it does not take (said in a message box).
int run_screensaver(const char* arguments);

}  // namespace saver::windows
