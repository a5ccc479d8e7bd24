// Median cut over a 32,768-bin histogram of 5-bit colours.
#include "colour_quantiser.h"

#include <algorithm>
#include <array>
#include <vector>

namespace capture {

namespace {

// Five bits for each of three channels make 15 bits, so a bin number runs from 0 to 32,767.
constexpr int bins = 1 << 15;
constexpr int most_colours = 256;

// Keeps the top five bits of each channel, red highest: the pixel (255, 128, 8) gives 31, 16 and
// 1, so bin 31 * 1024 + 16 * 32 + 1 = 32,257.
int bin_of(const std::uint8_t* pixel) { return (pixel[0] >> 3) << 10 | (pixel[1] >> 3) << 5 | (pixel[2] >> 3); }
// Undoes bin_of for one channel: channels 0, 1 and 2 shift by 10, 5 and 0 bits.
int channel_of(int bin, int channel) { return (bin >> (10 - 5 * channel)) & 31; }

// A box of occupied bins, by their indices in the list of occupied bins.
struct Box {
    // The boxes divide the list without overlap. A split reorders bins within its own stretch, so
    // the stretches of the other boxes stay valid.
    int first, count;       // a stretch of `occupied`
    std::uint64_t pixels;   // the pixels in it
    int longest;            // the channel it is longest along
    int length;             // its length along that channel, in 5-bit steps
};

}  // namespace

pictures::IndexedImage quantise(const std::uint8_t* rgb, int width, int height) {
    const std::size_t pixel_count = std::size_t(width) * std::size_t(height);
    std::vector<std::uint32_t> count(bins, 0);
    // Sums of the full 8-bit values, so that a box's colour is the mean of its real pixels and not
    // of their 5-bit bins.
    std::vector<std::array<std::uint64_t, 3>> sum(bins, {0, 0, 0});
    for (std::size_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* pixel = rgb + 3 * i;
        const int bin = bin_of(pixel);
        ++count[std::size_t(bin)];
        for (int c = 0; c < 3; ++c) sum[std::size_t(bin)][std::size_t(c)] += pixel[c];
    }
    std::vector<int> occupied;
    for (int bin = 0; bin < bins; ++bin)
        if (count[std::size_t(bin)]) occupied.push_back(bin);

    // Fills in everything that follows from first and count, so it must run on each new box before
    // the box is weighed for splitting.
    const auto measure = [&](Box& box) {
        int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
        box.pixels = 0;
        for (int i = box.first; i < box.first + box.count; ++i) {
            const int bin = occupied[std::size_t(i)];
            box.pixels += count[std::size_t(bin)];
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], channel_of(bin, c));
                high[c] = std::max(high[c], channel_of(bin, c));
            }
        }
        box.longest = 0;
        // A tie keeps the earlier channel, red before green before blue.
        for (int c = 1; c < 3; ++c)
            if (high[c] - low[c] > high[box.longest] - low[box.longest]) box.longest = c;
        box.length = high[box.longest] - low[box.longest];
    };
    std::vector<Box> boxes{{0, int(occupied.size()), 0, 0, 0}};
    measure(boxes[0]);
    while (int(boxes.size()) < most_colours) {
        // The box with the most pixels that can still be split (pixels times length).
        int chosen = -1;
        std::uint64_t best = 0;
        for (int b = 0; b < int(boxes.size()); ++b) {
            const std::uint64_t weight = boxes[std::size_t(b)].pixels * std::uint64_t(boxes[std::size_t(b)].length);
            if (boxes[std::size_t(b)].count > 1 && weight > best) best = weight, chosen = b;
        }
        if (chosen < 0) break;
        Box box = boxes[std::size_t(chosen)];
        const auto begin = occupied.begin() + box.first, end = begin + box.count;
        std::sort(begin, end, [&](int a, int b) { return channel_of(a, box.longest) < channel_of(b, box.longest); });
        // The median pixel's place, keeping a bin on either side.
        std::uint64_t seen = 0;
        // Three bins of 10, 80 and 10 pixels: after the first, 2 * 10 < 100; after the second, 2 *
        // 90 >= 100, so split is 2. The loop stops short of the last bin, which leaves the upper
        // box at least one.
        int split = 1;
        for (int i = 0; i < box.count - 1; ++i) {
            seen += count[std::size_t(occupied[std::size_t(box.first + i)])];
            split = i + 1;
            if (2 * seen >= box.pixels) break;
        }
        Box lower{box.first, split, 0, 0, 0}, upper{box.first + split, box.count - split, 0, 0, 0};
        measure(lower);
        measure(upper);
        // The lower half takes the old place and the upper goes to the end, so each round adds one
        // box. The order of the boxes becomes the order of the palette.
        boxes[std::size_t(chosen)] = lower;
        boxes.push_back(upper);
    }

    pictures::IndexedImage image;
    image.width = width;
    image.height = height;
    std::vector<std::uint8_t> index_of(bins, 0);
    for (const Box& box : boxes) {
        std::uint64_t total[3] = {0, 0, 0};
        for (int i = box.first; i < box.first + box.count; ++i)
            for (int c = 0; c < 3; ++c) total[c] += sum[std::size_t(occupied[std::size_t(i)])][std::size_t(c)];
        // Half of n is added to round to the nearest: a sum of 1003 over 4 pixels gives 1005 / 4 =
        // 251. The minimum of 1 avoids a division by zero for a picture without pixels.
        const std::uint64_t n = std::max<std::uint64_t>(box.pixels, 1);
        image.palette.push_back({std::uint8_t((total[0] + n / 2) / n), std::uint8_t((total[1] + n / 2) / n),
                                 std::uint8_t((total[2] + n / 2) / n)});
    }
    if (image.palette.empty()) image.palette.push_back({0, 0, 0});
    // Each occupied bin to the nearest colour to its centre.
    for (const int bin : occupied) {
        int centre[3];
        // The middle of the eight values a bin covers: 31 stands for 248..255 and gives 252.
        for (int c = 0; c < 3; ++c) centre[c] = channel_of(bin, c) * 8 + 4;
        int best = 0, best_distance = 1 << 30;
        // The whole palette is searched, since the mean of a neighbouring box can lie nearer than
        // that of the bin's own. A tie goes to the lower index.
        for (int k = 0; k < int(image.palette.size()); ++k) {
            const pictures::Rgb8& colour = image.palette[std::size_t(k)];
            const int dr = colour.red - centre[0], dg = colour.green - centre[1], db = colour.blue - centre[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) best_distance = distance, best = k;
        }
        index_of[std::size_t(bin)] = std::uint8_t(best);
    }
    image.pixels.resize(pixel_count);
    // Each pixel was counted in the first pass, so its bin is occupied and has an index by now.
    for (std::size_t i = 0; i < pixel_count; ++i) image.pixels[i] = index_of[std::size_t(bin_of(rgb + 3 * i))];
    return image;
}

}  // namespace capture
