// The palette log: the 256 DAC registers at every frame of a run, one text line a frame.
//
// Format: lines starting with '#' are comments (the first says which run it is, the second
// "# show loop: frames FIRST to LAST", for tests and scripts to find it). Every other
// line is the frame number in decimal, then 256 blank-separated groups of six hex digits, one
// per register 0..255 in order: red, green, blue, each the register's 6-bit value 00..3f.
// Two runs compare frame by frame with diff.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace capture {

// Called before the run: the comment lines naming the run (description without "# ") and
// the frames of its show loop (tiletest: of its tile, shown until the key).
void write_palette_log_header(std::FILE* stream, const std::string& description,
                              std::uint64_t show_frame, std::uint64_t show_end_frame);

// Called at every retrace of the run. Never throws; write errors show when the file closes.
void write_palette_log_line(std::FILE* stream, std::uint64_t frame, const platform::DacEntry* registers);

}  // namespace capture
