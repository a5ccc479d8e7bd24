// Entry points of the two programs, and runs of them on the headless machine.
#include "program.h"

#include "advert/advert.h"
#include "errors.h"
#include "tiletest/tiletest.h"

namespace capture {

namespace headless = platform::headless;

Program parse_program(const std::string& name) {
    if (name == "advert") return Program::advert;
    if (name == "tiletest") return Program::tiletest;
    throw UsageError("--program: expected advert or tiletest, got '" + shown(name) + "'");
}

const char* program_name(Program program) { return program == Program::advert ? "advert" : "tiletest"; }

platform::ProgramEntry program_entry(Program program) {
    return program == Program::advert ? advert::run : tiletest::run;
}

std::uint64_t default_key_frame(Program program) {
    return program == Program::advert ? advert_show_frame + advert_cycle_frames - 1 : 70;
}

void run_headless(const RunSetup& setup, headless::Observer observer) {
    headless::Options options;
    options.time = setup.time;
    options.console_attribute = setup.console_attribute;
    headless::reset(options);
    headless::schedule_ascii(setup.key_frame, 27);  // Esc; for tiletest any key will do
    headless::set_observer(std::move(observer));
    const int exit_code = headless::run(program_entry(setup.program));
    if (exit_code == headless::run_frame_limit)
        throw CaptureError(std::string(program_name(setup.program)) + " did not end within " +
                           std::to_string(options.frame_limit) + " frames");
    if (exit_code != 0)
        throw CaptureError(std::string(program_name(setup.program)) + " ended with exit code " +
                           std::to_string(exit_code));
}

RunShape measure_run(const RunSetup& setup) {
    run_headless(setup, {});
    RunShape shape;
    shape.last_frame = headless::frame();
    if (setup.program == Program::advert) {
        shape.show_frame = advert_show_frame;
        // The show loop's last rotation stays on the screen until the fade-out's first
        // change, which comes two frames after the loop read Esc.
        shape.show_end_frame = shape.last_frame - advert_frames_after_show_loop + 2;
    } else {
        shape.show_frame = 1;
        shape.show_end_frame = shape.last_frame;
    }
    return shape;
}

}  // namespace capture
