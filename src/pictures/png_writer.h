// Indexed-colour PNG files through libpng: one palette entry per colour, one byte per pixel.
#pragma once

#include "files/output_file.h"
#include "pictures/image.h"

namespace pictures {

// Called for stills and the closing screen. Writes image as an 8-bit PNG of colour type
// palette, its PLTE holding image.palette in order, into file's stream. Throws FileError.
void write_png(const IndexedImage& image, files::OutputFile& file);

}  // namespace pictures
