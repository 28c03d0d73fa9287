// Decoding the whole picture of a file, not cut to any screen.
#pragma once
#include <cstddef>

#include "picturefile/indexed_image.h"
#include "picturefile/reader.h"

namespace picturefile {

struct DecodedPicture {
    IndexedImage image;
    std::size_t bytesUsed = 0;     // pixel data bytes the picture takes
    std::size_t bytesMissing = 0;  // bytes it needs beyond the image's end (read as 0)
};

// Throws FormatError for pictures the format does not provide for (see
// checkDecodable). Pixel data that ends early gives colour 0.
DecodedPicture decodePicture(const PictureFile&);

}  // namespace picturefile
