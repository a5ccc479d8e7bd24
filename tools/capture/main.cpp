// advert-capture: stills, animated GIFs, videos, animated WebP, palette logs and the closing
// screen of headless runs.
#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "errors.h"
#include "files/interruption.h"
#include "options.h"
#include "progress.h"
#include "project_version.h"
#include "time_of_day.h"

namespace {

// The hint is added after one_line, so shortening the message cannot cut it off.
int report(const std::string& message, const char* hint, int exit_code) {
    std::fprintf(stderr, "advert-capture: %s%s\n", capture::one_line(message).c_str(), hint);
    return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    capture::CaptureOptions options;
    try {
        options = capture::parse_options(arguments);
    } catch (const capture::UsageError& error) {
        return report(error.what(), " (see --help)", 2);
    }
    if (options.help) {
        std::fputs(capture::help_text().c_str(), stdout);
        // The flush makes a failed write, such as to a full disk, show in the exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.version) {
        std::printf("advert-capture (corvisham-advert) %s\n%s", project_version::version, project_version::notice);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Goes to standard error because standard output may be carrying a video.
    if (options.time_is_now)  // so that the run can be made again
        std::fprintf(stderr, "advert-capture: --time now is %s\n", capture::format_time_of_day(options.run.time).c_str());
    // Installed before run_capture makes its outputs, so a signal during the run finds the
    // handling in place.
    files::interruption::install("advert-capture");
    try {
        // Lives inside the try block, so it is destroyed before a handler prints its message.
        capture::Progress progress;
        capture::run_capture(options, progress);
    } catch (const capture::UsageError& error) {
        // Must stand before the std::exception handler, which would also match a UsageError and
        // turn exit status 2 into 1.
        return report(error.what(), " (see --help)", 2);
    } catch (const std::exception& error) {
        return report(error.what(), "", 1);
    }
    return 0;
}
