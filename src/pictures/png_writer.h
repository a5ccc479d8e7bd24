// Indexed-colour PNG files through libpng: one palette entry per colour, one byte per pixel.
#pragma once

#include "pictures/image.h"
#include "pictures/output_file.h"

namespace pictures {

// Called for stills and the closing screen. Writes image as an 8-bit PNG of colour type
// palette, its PLTE holding image.palette in order, into file's stream. Throws FileError.
void write_png(const IndexedImage& image, OutputFile& file);

}  // namespace pictures
