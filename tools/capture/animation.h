// What the animations share: a range of the run taken frame by frame with the pauses between
// (the GIF, the video and the animated WebP), in groups of a step (the GIF and the WebP), and
// the screen enlarged to a picture size in 8-bit RGB (the video and the WebP).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "options.h"
#include "outputs.h"
#include "platform/platform.h"

namespace capture {

// The screen's row for each row of the picture and its column for each column: picture row r
// shows screen row r * 200 / height, column c screen column c * 320 / width. Pixels are only
// repeated, never blended: 640 x 480 shows each column twice and the rows 3, 2, 3, 2, 2 times
// in turn, as the GIF's 4:3 does.
struct PixelMap {
    std::vector<int> rows, columns;
};
PixelMap nearest_pixel_map(PictureSize size);

// Called by the writers at a retrace: the screen as it stands, enlarged, as packed RGB (three
// bytes a pixel, row after row) into rgb, which must hold width * height * 3 bytes.
void screen_as_rgb(const PixelMap& map, std::uint8_t* rgb);
// The same from a copy of the screen: 64,000 canvas bytes and the 256 registers.
void screen_as_rgb(const PixelMap& map, const std::uint8_t* canvas, const platform::DacEntry* registers,
                   std::uint8_t* rgb);

// Frames of a range taken in groups of step, each group shown by its last frame, so that an
// animation always ends on its own last frame (advert's final black with the pause). A last
// group shorter than step joins the one before.
class StepGroups {
public:
    explicit StepGroups(std::uint64_t step) : step_(step) {}
    void start(FrameRange range) {
        range_ = range;
        groups_ = std::max<std::uint64_t>(1, (range.to - range.from + 1) / step_);
    }
    // frame lies in the range; true when it ends its group.
    bool ends_group(std::uint64_t frame) const {
        const std::uint64_t group = std::min((frame - range_.from) / step_, groups_ - 1);
        return frame == (group == groups_ - 1 ? range_.to : range_.from + (group + 1) * step_ - 1);
    }

private:
    std::uint64_t step_;
    FrameRange range_;
    std::uint64_t groups_ = 1;
};

// An output of a range of frames, each as long as the display showed it. A pause of the
// program before a frame in the range lengthens that frame's picture, as the picture stayed on
// the screen while the program waited.
class AnimationOutput : public Output {
public:
    AnimationOutput(const std::string& path, const RangeRequest& range) : Output(path), range_request_(range) {}

    void open(const RunShape& shape) override;
    void on_pause(std::uint32_t ms) override { pause_ms_ += ms; }
    void on_retrace(std::uint64_t frame) override;

protected:
    // Called for each frame of the range in order, with the pause that came before it (0 but
    // once). The screen is platform::video_memory and platform::dac_registers.
    virtual void start(const RunShape& shape) = 0;
    virtual void on_frame(std::uint64_t frame, std::uint64_t pause_ms) = 0;

    FrameRange range_;

private:
    RangeRequest range_request_;
    std::uint64_t pause_ms_ = 0;  // the pauses since the last retrace
};

}  // namespace capture
