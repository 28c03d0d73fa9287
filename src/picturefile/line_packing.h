// How a picture line is stored, and the packing of palette indices into the
// stored rows and back.
//
//   8 bits:     one row of bytesPerLine bytes, one index per byte
//   1 bit:      one row of bytesPerLine bytes, 8 pixels a byte, leftmost in bit 7
//   2, 3, 4:    bitsPerPixel plane rows of (width + 7) / 8 bytes each; plane
//               row k holds bit k of every index, 8 pixels a byte as above
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picturefile/indexed_image.h"
#include "picturefile/picture_header.h"

namespace picturefile {

struct LineLayout {
    int rowsPerLine = 1;
    std::size_t rowBytes = 0;

    std::size_t lineBytes() const { return rowsPerLine * rowBytes; }
};

// What the header describes that the format does not provide for, one text
// a field: a depth other than 1, 2, 3, 4, 8, or a width, height or (where it
// counts, 1 and 8 bits) bytes per line outside 1..32767.
std::vector<std::string> headerProblems(const PictureHeader&);
// Throws FormatError with the first of them.
void checkDecodable(const PictureHeader&);

LineLayout lineLayoutOf(const PictureHeader&);

// The bytes per line a writer stores for a picture of this width and depth,
// and the layout of its lines.
uint16_t storedBytesPerLine(int width, int bitsPerPixel);
LineLayout storedLineLayout(int width, int bitsPerPixel);

// Stores line y of `image` into `line` (layout.lineBytes() bytes).
void packLine(const IndexedImage& image, int y, const LineLayout&, std::span<uint8_t> line);

// Sets line y of `image` from the stored `line`; pixels that the stored line
// does not reach (a bytes per line shorter than the width) become 0.
void unpackLine(std::span<const uint8_t> line, const LineLayout&, int y, IndexedImage& image);

}  // namespace picturefile
