#include "maker/geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace maker {
namespace {

constexpr int LargestSide = 32767;

// Digits at `at`, moved past; nothing when there are none or too many.
std::optional<int> number(const std::string& text, std::size_t& at) {
    std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 6) ++at;
    if (at == start) return std::nullopt;
    return std::stoi(text.substr(start, at - start));
}

int rounded(double v) { return std::clamp(static_cast<int>(std::lround(v)), 1, LargestSide); }

}  // namespace

std::optional<Geometry> parseGeometry(const std::string& text) {
    Geometry g;
    std::size_t at = 0;
    g.width = number(text, at);
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
        ++at;
        g.height = number(text, at);
        if (!g.height) return std::nullopt;
    }
    if (at < text.size()) {
        switch (text[at++]) {
            case '>': g.fit = Geometry::Fit::shrinkOnly; break;
            case '!': g.fit = Geometry::Fit::exact; break;
            case '^': g.fit = Geometry::Fit::fill; break;
            default: return std::nullopt;
        }
    }
    bool oneSide = !g.width || !g.height;
    if (at != text.size() || (!g.width && !g.height) ||
        (oneSide && (g.fit == Geometry::Fit::exact || g.fit == Geometry::Fit::fill)))
        return std::nullopt;
    for (std::optional<int> side : {g.width, g.height})
        if (side && (*side < 1 || *side > LargestSide)) return std::nullopt;
    return g;
}

Geometry screenGeometry(const Screen& s) { return {s.width, s.height, Geometry::Fit::shrinkOnly}; }

Sizing sizingOf(int width, int height, const Geometry& g, const Screen& s) {
    // The image in the screen's pixels at its own scale: never enlarged, the
    // side of the longer pixels reduced.
    // (Products first, so that a half pixel comes out as one and rounds up.)
    double w = width, h = height;
    if (pixelAspect(s) < 1)
        h = 4.0 * height * s.height / (3.0 * s.width);
    else
        w = 3.0 * width * s.width / (4.0 * s.height);
    if (g.fit == Geometry::Fit::exact) return {{*g.width, *g.height}, {*g.width, *g.height}};

    double across = g.width ? *g.width / w : HUGE_VAL, down = g.height ? *g.height / h : HUGE_VAL;
    double scale = g.fit == Geometry::Fit::fill ? std::max(across, down) : std::min(across, down);
    if (g.fit == Geometry::Fit::shrinkOnly) scale = std::min(scale, 1.0);
    std::pair<int, int> resized{rounded(w * scale), rounded(h * scale)};
    if (g.fit != Geometry::Fit::fill) return {resized, resized};
    // Rounding may leave a side a pixel short of the box.
    resized = {std::max(resized.first, *g.width), std::max(resized.second, *g.height)};
    return {resized, {*g.width, *g.height}};
}

}  // namespace maker
