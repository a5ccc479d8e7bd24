// Where the 4:3 picture sits in a host's drawable: the largest 4:3 rectangle, centred.
//
// A VGA's 320 x 200 frame filled a 4:3 monitor, so each canvas pixel is shown 1.2 times as
// tall as it is wide; what is left of the drawable is black letterbox. The window and the web
// page place their picture by this rule, and the window opens at a whole multiple of the
// smallest picture.
#pragma once

namespace platform::host {

constexpr int max_picture_side = 8192;  // dots along either axis of the picture

// The smallest 4:3 picture that shows every canvas pixel: 320 x 240, each pixel one dot wide
// and 1.2 dots tall on average. Windows open at whole multiples of it.
constexpr int unit_picture_width = 320;
constexpr int unit_picture_height = 240;

struct PictureRect {
    int x, y, width, height;
};

// Called when the window's drawable size changes. The largest 4:3 rectangle in it, centred;
// the rest is letterbox.
constexpr PictureRect fit_picture(int width, int height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > max_picture_side) width = max_picture_side;
    if (height > max_picture_side) height = max_picture_side;
    int picture_width = width;
    int picture_height = (width * 3 + 2) / 4;
    if (picture_height > height) {
        picture_height = height;
        picture_width = (height * 4 + 1) / 3;
        if (picture_width > width) picture_width = width;
    }
    if (picture_width < 1) picture_width = 1;
    if (picture_height < 1) picture_height = 1;
    return {(width - picture_width) / 2, (height - picture_height) / 2, picture_width, picture_height};
}

// Called once when the window is created. The largest whole multiple of 320 x 240 that fits
// in 80 % of the usable desktop, at least 1.
constexpr int default_window_scale(int usable_width, int usable_height) {
    int scale = 1;
    while (unit_picture_width * (scale + 1) * 10 <= usable_width * 8 &&
           unit_picture_height * (scale + 1) * 10 <= usable_height * 8)
        ++scale;
    return scale;
}

}  // namespace platform::host
