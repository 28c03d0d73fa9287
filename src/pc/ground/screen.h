// What the monitor shows: one 0xRRGGBB value per pixel, at the mode's own
// resolution.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row-major

    Screen() = default;
    Screen(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, uint32_t rgb) { pixels[static_cast<size_t>(y) * width + x] = rgb; }
};

}  // namespace pc
