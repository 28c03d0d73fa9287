#include "maker/colours.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "maker/bayer.h"

namespace maker {
namespace {

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
template <class T>
using Liq = std::unique_ptr<T, LiqDeleter>;

void check(liq_error e) {
    if (e == LIQ_OUT_OF_MEMORY) throw std::bad_alloc();
    if (e != LIQ_OK) throw std::runtime_error("libimagequant failed (error " + std::to_string(e) + ")");
}

// libimagequant reads RGBA and keeps the pointer: the buffer must outlive the image.
struct LiqInput {
    std::vector<uint8_t> rgba;
    Liq<liq_image> image;
};

LiqInput liqInput(const liq_attr* attr, const imaging::RgbImage& in) {
    LiqInput input;
    std::size_t pixels = static_cast<std::size_t>(in.width) * in.height;
    input.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::copy_n(&in.rgb[i * 3], 3, &input.rgba[i * 4]);
        input.rgba[i * 4 + 3] = 255;
    }
    input.image.reset(liq_image_create_rgba(attr, input.rgba.data(), in.width, in.height, 0));
    if (!input.image) throw std::bad_alloc();
    return input;
}

Liq<liq_attr> attributes(int colours) {
    Liq<liq_attr> attr(liq_attr_create());
    if (!attr) throw std::bad_alloc();
    check(liq_set_max_colors(attr.get(), std::clamp(colours, 2, 256)));
    return attr;
}

Liq<liq_result> quantised(liq_image* image, liq_attr* attr) {
    liq_result* result = nullptr;
    check(liq_image_quantize(image, attr, &result));
    return Liq<liq_result>(result);
}

std::vector<Colour> paletteOf(liq_result* result) {
    const liq_palette* p = liq_get_palette(result);
    std::vector<Colour> palette;
    for (unsigned k = 0; k < p->count; ++k) palette.push_back({p->entries[k].r, p->entries[k].g, p->entries[k].b});
    return palette;
}

// A result that holds exactly `palette`, from a histogram of its own
// colours: no pass over the image's pixels to choose what is already chosen.
Liq<liq_result> fixedPalette(liq_attr* attr, const std::vector<Colour>& palette) {
    Liq<liq_histogram> histogram(liq_histogram_create(attr));
    if (!histogram) throw std::bad_alloc();
    std::vector<liq_histogram_entry> entries;
    for (const Colour& c : palette) entries.push_back({liq_color{c.red, c.green, c.blue, 255}, 1});
    check(liq_histogram_add_colors(histogram.get(), attr, entries.data(), static_cast<int>(entries.size()), 0));
    liq_result* result = nullptr;
    check(liq_histogram_quantize(histogram.get(), attr, &result));
    return Liq<liq_result>(result);
}

// With dithering libimagequant first remaps without it, to find the edges
// it leaves undithered, and moves each colour it chose to its pixels' mean.
std::vector<uint8_t> remapped(liq_result* result, liq_image* image, Dither dither) {
    check(liq_set_dithering_level(result, dither == Dither::floydSteinberg ? 1.0f : 0.0f));
    std::vector<uint8_t> out(static_cast<std::size_t>(liq_image_get_width(image)) * liq_image_get_height(image));
    check(liq_write_remapped_image(result, image, out.data(), out.size()));
    return out;
}

std::vector<uint8_t> orderedRemap(const imaging::RgbImage& in, const std::vector<Colour>& palette) {
    // The threshold's swing is about the step between neighbouring colours
    // of a palette spread evenly over the cube; two colours swing the whole range.
    double spread = std::min(255.0, 255.0 / (std::cbrt(static_cast<double>(palette.size())) - 1.0));
    std::vector<uint8_t> out(static_cast<std::size_t>(in.width) * in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * in.width + x;
            double offset = ((bayer[y % 8][x % 8] + 0.5) / 64.0 - 0.5) * spread;
            auto at = [&](int c) { return static_cast<int>(std::lround(in.rgb[i * 3 + c] + offset)); };
            out[i] = static_cast<uint8_t>(nearest(palette, at(0), at(1), at(2)));
        }
    return out;
}

}  // namespace

std::size_t nearest(const std::vector<Colour>& palette, int red, int green, int blue) {
    std::size_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t k = 0; k < palette.size(); ++k) {
        long dr = red - palette[k].red, dg = green - palette[k].green, db = blue - palette[k].blue;
        long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = k;
    }
    return best;
}

std::vector<Colour> choosePalette(const imaging::RgbImage& in, int count) {
    Liq<liq_attr> attr = attributes(count);
    LiqInput input = liqInput(attr.get(), in);
    Liq<liq_result> result = quantised(input.image.get(), attr.get());
    return paletteOf(result.get());
}

Quantised quantise(const imaging::RgbImage& in, int count, Dither dither) {
    if (dither == Dither::ordered) {
        std::vector<Colour> palette = choosePalette(in, count);
        return {palette, orderedRemap(in, palette)};
    }
    Liq<liq_attr> attr = attributes(count);
    LiqInput input = liqInput(attr.get(), in);
    Liq<liq_result> result = quantised(input.image.get(), attr.get());
    std::vector<uint8_t> indices = remapped(result.get(), input.image.get(), dither);
    // Read after the remap, which moves the colours on.
    return {paletteOf(result.get()), std::move(indices)};
}

std::vector<uint8_t> remap(const imaging::RgbImage& in, const std::vector<Colour>& palette, Dither dither) {
    if (dither == Dither::ordered || palette.size() == 1) return orderedRemap(in, palette);
    Liq<liq_attr> attr = attributes(static_cast<int>(palette.size()));
    LiqInput input = liqInput(attr.get(), in);
    Liq<liq_result> result = fixedPalette(attr.get(), palette);
    std::vector<uint8_t> out = remapped(result.get(), input.image.get(), dither);
    // Its palette holds ours in an order of its own.
    const liq_palette* p = liq_get_palette(result.get());
    std::vector<uint8_t> ours(p->count);
    for (unsigned k = 0; k < p->count; ++k)
        ours[k] = static_cast<uint8_t>(nearest(palette, p->entries[k].r, p->entries[k].g, p->entries[k].b));
    for (uint8_t& index : out) index = ours[index];
    return out;
}

void fitPalette(const imaging::RgbImage& in, const std::vector<uint8_t>& indices, std::vector<Colour>& palette) {
    std::vector<std::array<uint64_t, 4>> sums(palette.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        std::array<uint64_t, 4>& s = sums[indices[i]];
        s[0] += in.rgb[i * 3], s[1] += in.rgb[i * 3 + 1], s[2] += in.rgb[i * 3 + 2], s[3] += 1;
    }
    auto mean = [](uint64_t sum, uint64_t n) { return static_cast<uint8_t>((sum * 2 + n) / (n * 2)); };
    for (std::size_t k = 0; k < palette.size(); ++k)
        if (uint64_t n = sums[k][3])
            palette[k] = {mean(sums[k][0], n), mean(sums[k][1], n), mean(sums[k][2], n)};
}

double peakSignalToNoise(const imaging::RgbImage& in, const std::vector<uint8_t>& indices,
                         const std::vector<Colour>& palette) {
    double sum = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const Colour& c = palette[indices[i]];
        for (int k = 0; k < 3; ++k) {
            uint8_t shown = k == 0 ? c.red : k == 1 ? c.green : c.blue;
            double d = static_cast<double>(in.rgb[i * 3 + k]) - shown;
            sum += d * d;
        }
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    double meanSquare = sum / (static_cast<double>(indices.size()) * 3);
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

}  // namespace maker
