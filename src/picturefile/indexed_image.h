// A picture as palette indices, one byte per pixel, with a 256-entry palette.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picturefile {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;          // 1, 2, 3, 4 or 8
    std::vector<uint8_t> pixels;   // width x height indices, top line first
    Palette palette{};

    uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
    uint8_t& at(int x, int y) { return pixels[index(x, y)]; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// The depths a picture file can hold.
bool isPictureDepth(int bitsPerPixel);

// The first pixel whose index needs more than `bitsPerPixel` bits, if any;
// returns false when every index fits.
bool findIndexBeyondDepth(const IndexedImage&, int bitsPerPixel, int& x, int& y);

}  // namespace picturefile
