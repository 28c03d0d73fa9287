// Writing a picture file: a viewer image with the picture's header, palette
// and pixel data, under an MZ header.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "mz/mz_header.h"
#include "picturefile/indexed_image.h"

namespace picturefile {

enum class Compression { raw, runLength };

// `viewerImage` is the viewer's load image from its entry jump up to its end
// rounded to a multiple of 16; its header and palette areas are filled in
// here. Behind it come the stack area (base/picture_layout.h) and the pixel
// data. Throws std::invalid_argument for an image that no picture file can
// hold or a viewer image of the wrong shape.
std::vector<uint8_t> writePictureFile(const IndexedImage&, Compression,
                                      std::span<const uint8_t> viewerImage);

// The MZ header of a picture file of `fileSize` bytes (64-byte header
// included) whose stack area starts at image paragraph `stackSegment`.
mz::MzHeader mzHeaderFor(uint32_t fileSize, uint16_t stackSegment);

// The pixel data of `image` as the file stores it.
std::vector<uint8_t> encodePixelData(const IndexedImage&, Compression);

}  // namespace picturefile
