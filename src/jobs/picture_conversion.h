// Between PNG palette images and pictures.
#pragma once
#include <string>

#include "imaging/png.h"
#include "picturefile/indexed_image.h"

namespace jobs {

// The PNG as a picture of `bitsPerPixel` (1, 2, 3, 4 or 8) with the PNG's
// palette in front. Throws CommandError naming `source` when a pixel's index
// needs more bits.
picturefile::IndexedImage pictureFromPng(const imaging::PaletteImage&, int bitsPerPixel,
                                         const std::string& source);

// The picture as a palette PNG: 1 bit with black and white (the mode's own
// two colours), 2 to 4 bits with the first 2^bits palette entries (3 bits
// stored at PNG depth 4), 8 bits with all 256.
imaging::PaletteImage pngFromPicture(const picturefile::IndexedImage&);

}  // namespace jobs
