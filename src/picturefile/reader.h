// Reading a picture file as DOS loads it and as the viewer inside finds its
// picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picturefile/indexed_image.h"
#include "mz/mz_header.h"
#include "picturefile/picture_header.h"

namespace picturefile {

struct PictureFile {
    mz::MzHeader mz;
    PictureHeader header;
    Palette palette{};
    std::vector<uint8_t> image;   // the load image: what DOS loads
    // Image offset of the pixel data: initial SS x 16 + StackAreaBytes,
    // where the viewer of this file finds it (the stored dataOffset plays no
    // part).
    uint32_t pixelDataStart = 0;

    // From pixelDataStart to the image's end; empty when it starts beyond.
    std::span<const uint8_t> pixelData() const;
};

// Throws FormatError naming the problem: not MZ, sizes beyond the file, an
// image too short for the picture header and palette. Bytes behind the
// image that the MZ header describes are not part of the picture.
PictureFile readPictureFile(std::span<const uint8_t> file);

}  // namespace picturefile
