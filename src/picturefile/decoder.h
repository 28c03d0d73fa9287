// Decoding the whole picture of a file, not cut to any screen.
#pragma once
#include <cstddef>

#include "picturefile/indexed_image.h"
#include "picturefile/reader.h"

namespace picturefile {

struct PixelDataExtent {
    std::size_t bytesUsed = 0;     // pixel data bytes the picture takes
    std::size_t bytesMissing = 0;  // bytes it needs beyond the image's end (read as 0)
};

struct DecodedPicture {
    IndexedImage image;
    PixelDataExtent extent;
};

// Both throw FormatError for pictures the format does not provide for (see
// checkDecodable). Pixel data that ends early gives colour 0.
DecodedPicture decodePicture(const PictureFile&);

// How much pixel data the picture takes, found by decoding its rows without
// keeping them (a large header costs no memory).
PixelDataExtent measurePixelData(const PictureFile&);

}  // namespace picturefile
