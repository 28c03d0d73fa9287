// What the monitor shows: one 0xRRGGBB value per pixel, at the mode's own
// resolution. A screen an adapter renders through its palette holds each
// pixel's index there too, so that a screenshot is written from the indices
// without finding the colours again.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace pc {

struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, row-major
    std::vector<uint8_t> indices;   // row-major, pixels[i] == palette[indices[i]]; empty when drawn in colours
    std::vector<uint32_t> palette;  // 0xRRGGBB, at most 256

    Screen() = default;
    Screen(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    // Every pixel index 0, palette[0].
    Screen(int w, int h, std::vector<uint32_t> colours)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, colours.at(0)),
          indices(static_cast<size_t>(w) * h, 0), palette(std::move(colours)) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, uint32_t rgb) { pixels[static_cast<size_t>(y) * width + x] = rgb; }
    void setIndex(int x, int y, uint8_t index) {
        size_t i = static_cast<size_t>(y) * width + x;
        indices[i] = index;
        pixels[i] = palette[index];
    }
};

}  // namespace pc
