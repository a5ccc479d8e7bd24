// advert-capture: stills, animated GIFs, palette logs and the closing screen of headless runs.
#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "errors.h"
#include "options.h"
#include "progress.h"
#include "time_of_day.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    capture::CaptureOptions options;
    try {
        options = capture::parse_options(arguments);
    } catch (const capture::UsageError& error) {
        std::fprintf(stderr, "advert-capture: %s (see --help)\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(capture::help_text().c_str(), stdout);
        return 0;
    }
    if (options.time_is_now)  // so that the run can be made again
        std::fprintf(stderr, "advert-capture: --time now is %s\n", capture::format_time_of_day(options.run.time).c_str());
    try {
        capture::Progress progress;
        capture::run_capture(options, progress);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "advert-capture: %s\n", error.what());
        return 1;
    }
    return 0;
}
