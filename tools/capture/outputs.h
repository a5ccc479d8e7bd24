// The capture's outputs behind one small interface: run_capture keeps them in a list and
// drives each through the run, so that a new format is one class and one row of the option
// table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "options.h"
#include "files/output_file.h"
#include "program.h"

namespace capture {

// A stretch of the run, both ends included.
struct FrameRange {
    std::uint64_t from = 0, to = 0;
};

// Called by the animations once the run is measured: the preset, or the frames given
// (missing ends the run's first and last). Throws UsageError for a range the run cannot give.
FrameRange resolve_range(const RangeRequest& range, const RunShape& shape);

// One output and its file. The screen an output records is platform::video_memory and
// platform::dac_registers as they stand at each retrace; the text screen is the headless
// machine's once the run is over.
class Output {
public:
    // Checks the file as OutputFile does; throws files::FileError or UsageError. Creates nothing.
    explicit Output(const std::string& path) : file_(path) {}
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    files::OutputFile& file() { return file_; }

    // Once the run is measured, before it runs again: ranges resolved, streams opened.
    virtual void open(const RunShape&) {}
    // At every retrace of the second run.
    virtual void on_retrace(std::uint64_t) {}
    // Before each pause of the program (advert's 200 ms before the closing screen).
    virtual void on_pause(std::uint32_t) {}
    // After the run: what is still held is written and the file closed.
    virtual void finish() {}
    // Once every output is finished: the file takes its name.
    void commit() { file_.commit(); }

protected:
    files::OutputFile file_;
};

// Called by run_capture: every output the options ask for, in the order they are written.
// Throws as the constructors do.
std::vector<std::unique_ptr<Output>> make_outputs(const CaptureOptions& options);

}  // namespace capture
