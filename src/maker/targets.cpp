#include "maker/targets.h"

#include <algorithm>
#include <cmath>

namespace maker {

Screen screenOf(Target t) {
    switch (t) {
        case Target::svga: return {640, 480, 8, 8};
        case Target::vga256: return {320, 200, 8, 8};
        case Target::vga: return {640, 480, 4, 4};
        case Target::ega: return {640, 350, 4, 4};
        case Target::cga: return {640, 200, 1, 1};
        case Target::hercules: return {720, 348, 1, 1};
    }
    return {};
}

std::string nameOf(Target t) {
    switch (t) {
        case Target::svga: return "svga";
        case Target::vga256: return "vga256";
        case Target::vga: return "vga";
        case Target::ega: return "ega";
        case Target::cga: return "cga";
        case Target::hercules: return "hercules";
    }
    return {};
}

std::pair<int, int> fittedSize(int width, int height, const Screen& s) {
    // A pixel's width over its height on a monitor 4 wide and 3 high.
    double pixelAspect = (4.0 / 3.0) / (static_cast<double>(s.width) / s.height);
    double w = width, h = height;
    if (pixelAspect < 1)
        h *= pixelAspect;  // tall pixels: fewer lines
    else
        w /= pixelAspect;
    double scale = std::min({1.0, s.width / w, s.height / h});
    auto rounded = [](double v) { return std::max(1, static_cast<int>(std::lround(v))); };
    return {rounded(w * scale), rounded(h * scale)};
}

}  // namespace maker
