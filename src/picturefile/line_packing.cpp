/*
 * Checks that a header describes a picture the format can hold, works out how many rows of how
 * many bytes a line takes, and moves palette indices between an IndexedImage and such a line. The
 * layout comes from a header when reading and from width and depth when writing; packLine and
 * unpackLine use it to cut the line into rows. One-bit pictures share the plane code, as a picture
 * whose only plane is 0.
 */
#include "picturefile/line_packing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "picturefile/format_error.h"

namespace picturefile {
namespace {

constexpr int LargestDimension = 32767;  // the viewer compares them as signed words

void checkDimension(std::vector<std::string>& problems, const char* name, uint16_t value) {
    if (value == 0 || value > LargestDimension)
        problems.push_back(std::string(name) + " " + std::to_string(value) + " is outside 1 to 32767");
}

bool isPlanar(int bitsPerPixel) { return bitsPerPixel >= 2 && bitsPerPixel <= 4; }

// Rounds up to whole bytes: width 9 gives (9 + 7) / 8 = 2.
std::size_t planeRowBytes(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

// Pixel 0 gives 80h, pixel 7 gives 01h, and pixel 10 gives 20h in the second byte.
uint8_t bitMask(int x) { return static_cast<uint8_t>(0x80 >> (x % 8)); }

void packBytes(const IndexedImage& image, int y, std::span<uint8_t> row) {
    std::fill(row.begin(), row.end(), uint8_t{0});
    // A row shorter than the width drops the pixels on the right; a longer one keeps the zeros
    // filled in above.
    int n = std::min<int>(image.width, static_cast<int>(row.size()));
    for (int x = 0; x < n; ++x) row[x] = image.at(x, y);
}

// Bit `plane` of each index into a row of 8 pixels per byte.
void packBits(const IndexedImage& image, int y, int plane, std::span<uint8_t> row) {
    std::fill(row.begin(), row.end(), uint8_t{0});
    int n = std::min<int>(image.width, static_cast<int>(row.size() * 8));
    for (int x = 0; x < n; ++x)
        if (image.at(x, y) >> plane & 1) row[x / 8] |= bitMask(x);
}

void unpackBytes(std::span<const uint8_t> row, int y, IndexedImage& image) {
    for (int x = 0; x < image.width; ++x)
        image.at(x, y) = static_cast<std::size_t>(x) < row.size() ? row[x] : 0;
}

// Only sets bits, never clears them, so the line must be zero before the first plane is added.
void unpackBits(std::span<const uint8_t> row, int plane, int y, IndexedImage& image) {
    for (int x = 0; x < image.width; ++x) {
        std::size_t at = static_cast<std::size_t>(x) / 8;
        if (at < row.size() && (row[at] & bitMask(x)))
            image.at(x, y) |= static_cast<uint8_t>(1 << plane);
    }
}

}  // namespace

bool isPictureDepth(int bitsPerPixel) {
    return bitsPerPixel == 1 || isPlanar(bitsPerPixel) || bitsPerPixel == 8;
}

// The caller's x and y are the loop counters themselves, so they stay on the pixel found. At 2
// bits an index of 5 is caught, as 5 >> 2 is 1; at 8 bits nothing can be too large.
bool findIndexBeyondDepth(const IndexedImage& image, int bitsPerPixel, int& x, int& y) {
    for (y = 0; y < image.height; ++y)
        for (x = 0; x < image.width; ++x)
            if (bitsPerPixel < 8 && image.at(x, y) >> bitsPerPixel) return true;
    return false;
}

std::vector<std::string> headerProblems(const PictureHeader& h) {
    std::vector<std::string> problems;
    if (!isPictureDepth(h.bitsPerPixel))
        problems.push_back("bits per pixel " + std::to_string(h.bitsPerPixel) + " is not one of 1, 2, 3, 4, 8");
    checkDimension(problems, "width", h.width);
    checkDimension(problems, "height", h.height);
    // Planar rows take their size from the width alone, so the stored value may be anything at
    // those depths.
    if (!isPlanar(h.bitsPerPixel)) checkDimension(problems, "bytes per line", h.bytesPerLine);
    return problems;
}

void checkDecodable(const PictureHeader& h) {
    std::vector<std::string> problems = headerProblems(h);
    if (!problems.empty()) throw FormatError(problems.front());
}

LineLayout lineLayoutOf(const PictureHeader& h) {
    if (isPlanar(h.bitsPerPixel)) return LineLayout{h.bitsPerPixel, planeRowBytes(h.width)};
    return LineLayout{1, h.bytesPerLine};
}

uint16_t storedBytesPerLine(int width, int bitsPerPixel) {
    return static_cast<uint16_t>(bitsPerPixel == 8 ? width : planeRowBytes(width));
}

LineLayout storedLineLayout(int width, int bitsPerPixel) {
    if (isPlanar(bitsPerPixel)) return LineLayout{bitsPerPixel, planeRowBytes(width)};
    return LineLayout{1, storedBytesPerLine(width, bitsPerPixel)};
}

void packLine(const IndexedImage& image, int y, const LineLayout& layout, std::span<uint8_t> line) {
    for (int k = 0; k < layout.rowsPerLine; ++k) {
        auto row = line.subspan(k * layout.rowBytes, layout.rowBytes);
        if (image.bitsPerPixel == 8)
            packBytes(image, y, row);
        else
            packBits(image, y, k, row);
    }
}

void unpackLine(std::span<const uint8_t> line, const LineLayout& layout, int y, IndexedImage& image) {
    if (image.bitsPerPixel == 8) {
        unpackBytes(line, y, image);
        return;
    }
    // The planes are ORed in one after another, so indices left from before would otherwise mix
    // with the new ones.
    for (int x = 0; x < image.width; ++x) image.at(x, y) = 0;
    for (int k = 0; k < layout.rowsPerLine; ++k)
        unpackBits(line.subspan(k * layout.rowBytes, layout.rowBytes), k, y, image);
}

}  // namespace picturefile
