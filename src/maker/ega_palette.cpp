#include "maker/ega_palette.h"

#include <algorithm>
#include <limits>

namespace maker {
namespace {

uint8_t nearestLevel(double component) {
    int level = static_cast<int>(component / 85.0 + 0.5);
    return static_cast<uint8_t>(std::clamp(level, 0, 3) * 0x55);
}

// The image's colours cut to 5 bits a channel: a few thousand weighted
// points instead of every pixel.
struct Point {
    double red = 0, green = 0, blue = 0;
    double weight = 0;
};

std::vector<Point> histogram(const imaging::RgbImage& in) {
    std::vector<Point> bins(1 << 15);
    for (std::size_t i = 0; i + 2 < in.rgb.size(); i += 3) {
        Point& p = bins[(in.rgb[i] >> 3) << 10 | (in.rgb[i + 1] >> 3) << 5 | in.rgb[i + 2] >> 3];
        p.red += in.rgb[i], p.green += in.rgb[i + 1], p.blue += in.rgb[i + 2], p.weight += 1;
    }
    std::vector<Point> points;
    for (const Point& p : bins)
        if (p.weight > 0) points.push_back({p.red / p.weight, p.green / p.weight, p.blue / p.weight, p.weight});
    return points;
}

double distance(const Point& p, Colour c) {
    double dr = p.red - c.red, dg = p.green - c.green, db = p.blue - c.blue;
    return dr * dr + dg * dg + db * db;
}

std::size_t nearestOf(const std::vector<Colour>& palette, const Point& p) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < palette.size(); ++k)
        if (distance(p, palette[k]) < distance(p, palette[best])) best = k;
    return best;
}

Colour egaOf(const Point& p) { return {nearestLevel(p.red), nearestLevel(p.green), nearestLevel(p.blue)}; }

void addDistinct(std::vector<Colour>& palette, Colour c) {
    if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
}

// Fills free places with the EGA colour of the point that the palette
// serves worst, while there are such colours not in it yet.
void fill(std::vector<Colour>& palette, const std::vector<Point>& points, std::size_t count) {
    std::vector<const Point*> worst;
    for (const Point& p : points) worst.push_back(&p);
    auto error = [&](const Point* p) { return p->weight * distance(*p, palette[nearestOf(palette, *p)]); };
    while (palette.size() < count) {
        const Point* candidate = nullptr;
        double candidateError = 0;
        for (const Point* p : worst) {
            Colour c = egaOf(*p);
            if (std::find(palette.begin(), palette.end(), c) != palette.end()) continue;
            double e = error(p);
            if (!candidate || e > candidateError) candidate = p, candidateError = e;
        }
        if (!candidate) return;
        palette.push_back(egaOf(*candidate));
    }
}

double totalError(const std::vector<Colour>& palette, const std::vector<Point>& points) {
    double sum = 0;
    for (const Point& p : points) sum += p.weight * distance(p, palette[nearestOf(palette, p)]);
    return sum;
}

}  // namespace

Colour nearestEgaColour(Colour c) { return {nearestLevel(c.red), nearestLevel(c.green), nearestLevel(c.blue)}; }

std::vector<Colour> chooseEgaPalette(const imaging::RgbImage& in, int count, std::optional<Colour> first) {
    std::vector<Point> points = histogram(in);
    std::size_t wanted = static_cast<std::size_t>(count);
    std::vector<Colour> held;
    if (first) held.push_back(*first);
    // Start from libimagequant's choice among all colours, snapped to the EGA's.
    std::vector<Colour> palette = held;
    for (Colour c : choosePalette(in, std::max(count, 2), first)) addDistinct(palette, nearestEgaColour(c));
    if (palette.size() > wanted) palette.resize(wanted);
    fill(palette, points, wanted);
    // Then k-means with every centre held to the 64: move each (but the held
    // first) to the EGA colour nearest its points' mean, refill, and keep the best seen.
    std::vector<Colour> best = palette;
    double bestError = totalError(palette, points);
    for (int round = 0; round < 16; ++round) {
        std::vector<Point> sums(palette.size());
        for (const Point& p : points) {
            Point& s = sums[nearestOf(palette, p)];
            s.red += p.red * p.weight, s.green += p.green * p.weight, s.blue += p.blue * p.weight;
            s.weight += p.weight;
        }
        std::vector<Colour> moved = held;
        for (std::size_t k = held.size(); k < sums.size(); ++k)
            if (const Point& s = sums[k]; s.weight > 0)
                addDistinct(moved, egaOf({s.red / s.weight, s.green / s.weight, s.blue / s.weight, 1}));
        fill(moved, points, wanted);
        if (moved == palette) break;
        palette = moved;
        double e = totalError(palette, points);
        if (e < bestError) best = palette, bestError = e;
    }
    return best;
}

}  // namespace maker
