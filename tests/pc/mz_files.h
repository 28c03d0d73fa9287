// MZ files for the tests, built byte by byte from the format's rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pctest {

struct MzFields {
    uint16_t lastPageBytes = 0, pages = 0, relocations = 0, headerParagraphs = 2;
    uint16_t minExtra = 0, maxExtra = 0xFFFF, ss = 0, sp = 0x200, ip = 0, cs = 0, relocationTable = 0x1C;
};

// An MZ file: the header (with `fields`, sizes filled in from `image` unless
// given), padding to headerParagraphs, then the image.
std::vector<uint8_t> mzFile(const std::vector<uint8_t>& image, MzFields fields, bool fillSizes = true);

// A picture program as the viewer expects it: entry jump, 51-byte header at
// 3 (its first field the image's length), palette at 36h, the viewer's end (SS x 16) at 400h, the stack, and the
// pixel data at 600h.
struct Picture {
    int16_t width = 0, height = 0, bytesPerLine = 0, bitsPerPixel = 8;
    uint16_t compression = 0;
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    std::vector<uint8_t> pixels;
};
constexpr uint16_t PictureStackSegment = 0x40;
constexpr uint32_t PictureDataOffset = 0x600;
std::vector<uint8_t> pictureFile(const Picture& picture);

}  // namespace pctest
