// A frame named on the command line: a number, or a landmark of the run with an offset.
#pragma once

#include <cstdint>
#include <string>

#include "program.h"

namespace capture {

// "700", "show", "show+10", "last", "last-2". Frames count from 1, the first retrace.
struct FrameRef {
    enum class Anchor { number, show, last };
    Anchor anchor = Anchor::number;
    std::int64_t offset = 0;  // the frame itself for Anchor::number
    std::string text;         // as given, for messages
};

// Called by the option parser; option names the option for the message. Throws UsageError.
FrameRef parse_frame_ref(const std::string& text, const std::string& option);

// Called once the run is measured. Throws UsageError when the frame lies outside 1..last: the
// command line asked for a frame the run it describes does not have.
std::uint64_t resolve_frame(const FrameRef& ref, const RunShape& shape, const std::string& option);

// Called by the option parser for plain counts (--esc-frame, --gif-step): decimal digits
// only, within minimum..maximum. Throws UsageError.
std::uint64_t parse_count(const std::string& text, const std::string& option, std::uint64_t minimum,
                          std::uint64_t maximum);

}  // namespace capture
