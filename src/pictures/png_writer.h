// PNG files through libpng: indexed colour (one palette entry per colour, one byte per pixel), or RGB.
#pragma once

#include "files/output_file.h"
#include "pictures/image.h"

namespace pictures {

// Called for stills and the closing screen. Writes image as an 8-bit PNG of colour type
// palette, its PLTE holding image.palette in order, into file's stream. Throws FileError.
void write_png(const IndexedImage& image, files::OutputFile& file);
// The same for a true-colour picture: width x height pixels of packed RGB, row after row.
void write_png_rgb(int width, int height, const std::uint8_t* rgb, files::OutputFile& file);

}  // namespace pictures
