#include "maker/colours.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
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

// libimagequant 2.17, at its default speed, converts an image of more than
// 2^22 pixels a row at a time and, each time it starts converting it again,
// allocates the row buffers afresh without freeing the ones before: such an
// image leaks them. So no liq_image here is larger; a larger picture goes to
// it in bands of whole rows.
constexpr std::size_t LargestLiqImage = std::size_t{1} << 22;

struct Band {
    int firstRow = 0;
    int rows = 0;
};

// The rows cut into as few bands of near equal height as keep each within
// LargestLiqImage: one band for every image up to that size.
std::vector<Band> bandsOf(const imaging::RgbImage& in) {
    int most = static_cast<int>(std::clamp<std::size_t>(LargestLiqImage / in.width, 1, in.height));
    int count = (in.height + most - 1) / most;
    int rows = (in.height + count - 1) / count;
    std::vector<Band> bands;
    for (int y = 0; y < in.height; y += rows) bands.push_back({y, std::min(rows, in.height - y)});
    return bands;
}

// libimagequant reads RGBA and keeps the pointer: the pixels must outlive
// the images made of them.
std::vector<uint8_t> rgbaOf(const imaging::RgbImage& in) {
    std::size_t pixels = static_cast<std::size_t>(in.width) * in.height;
    std::vector<uint8_t> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::copy_n(&in.rgb[i * 3], 3, &rgba[i * 4]);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

Liq<liq_image> imageOf(const liq_attr* attr, const std::vector<uint8_t>& rgba, int width, Band band) {
    const uint8_t* first = rgba.data() + static_cast<std::size_t>(band.firstRow) * width * 4;
    Liq<liq_image> image(liq_image_create_rgba(attr, first, width, band.rows, 0));
    if (!image) throw std::bad_alloc();
    return image;
}

Liq<liq_attr> attributes(int colours) {
    Liq<liq_attr> attr(liq_attr_create());
    if (!attr) throw std::bad_alloc();
    check(liq_set_max_colors(attr.get(), std::clamp(colours, 2, 256)));
    return attr;
}

std::vector<Colour> paletteOf(liq_result* result) {
    const liq_palette* p = liq_get_palette(result);
    std::vector<Colour> palette;
    for (unsigned k = 0; k < p->count; ++k) palette.push_back({p->entries[k].r, p->entries[k].g, p->entries[k].b});
    return palette;
}

liq_color liqColour(Colour c) { return {c.red, c.green, c.blue, 255}; }

// libimagequant puts a fixed colour at the end of its palette: this swaps
// it with entry 0, in the palette and in the indexes.
void moveToFront(std::vector<Colour>& palette, std::vector<uint8_t>& indices, Colour first) {
    auto at = std::find(palette.rbegin(), palette.rend(), first);
    if (at == palette.rend()) throw std::logic_error("libimagequant lost a fixed colour");
    auto k = static_cast<uint8_t>(palette.rend() - at - 1);
    if (k == 0) return;
    std::swap(palette[0], palette[k]);
    for (uint8_t& index : indices) index = index == 0 ? k : index == k ? 0 : index;
}

// A result that holds exactly `palette`, from a histogram of its own
// colours: no pass over the image's pixels to choose what is already chosen.
Liq<liq_result> fixedPalette(liq_attr* attr, const std::vector<Colour>& palette) {
    Liq<liq_histogram> histogram(liq_histogram_create(attr));
    if (!histogram) throw std::bad_alloc();
    std::vector<liq_histogram_entry> entries;
    for (const Colour& c : palette) entries.push_back({liqColour(c), 1});
    check(liq_histogram_add_colors(histogram.get(), attr, entries.data(), static_cast<int>(entries.size()), 0));
    liq_result* result = nullptr;
    check(liq_histogram_quantize(histogram.get(), attr, &result));
    return Liq<liq_result>(result);
}

// With dithering libimagequant first remaps without it, to find the edges
// it leaves undithered, and moves each colour it chose to its pixels' mean.
void remapInto(liq_result* result, liq_image* image, Dither dither, uint8_t* out) {
    check(liq_set_dithering_level(result, dither == Dither::floydSteinberg ? 1.0f : 0.0f));
    std::size_t pixels = static_cast<std::size_t>(liq_image_get_width(image)) * liq_image_get_height(image);
    check(liq_write_remapped_image(result, image, out, pixels));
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

std::vector<Colour> choosePalette(const imaging::RgbImage& in, int count, std::optional<Colour> first) {
    Liq<liq_attr> attr = attributes(count);
    std::vector<uint8_t> rgba = rgbaOf(in);
    Liq<liq_histogram> histogram(liq_histogram_create(attr.get()));
    if (!histogram) throw std::bad_alloc();
    for (Band band : bandsOf(in)) {
        Liq<liq_image> image = imageOf(attr.get(), rgba, in.width, band);
        check(liq_histogram_add_image(histogram.get(), attr.get(), image.get()));
    }
    if (first) check(liq_histogram_add_fixed_color(histogram.get(), liqColour(*first), 0));
    liq_result* result = nullptr;
    check(liq_histogram_quantize(histogram.get(), attr.get(), &result));
    std::vector<Colour> palette = paletteOf(Liq<liq_result>(result).get());
    std::vector<uint8_t> none;
    if (first) moveToFront(palette, none, *first);
    return palette;
}

Quantised quantise(const imaging::RgbImage& in, int count, Dither dither, std::optional<Colour> first) {
    // Remapped in bands, the colours chosen for the whole image stay put, the
    // same in every band.
    if (dither == Dither::ordered || bandsOf(in).size() > 1) {
        std::vector<Colour> palette = choosePalette(in, count, first);
        return {palette, remap(in, palette, dither)};
    }
    Liq<liq_attr> attr = attributes(count);
    std::vector<uint8_t> rgba = rgbaOf(in);
    Liq<liq_image> image = imageOf(attr.get(), rgba, in.width, {0, in.height});
    if (first) check(liq_image_add_fixed_color(image.get(), liqColour(*first)));
    liq_result* chosen = nullptr;
    check(liq_image_quantize(image.get(), attr.get(), &chosen));
    Liq<liq_result> result(chosen);
    Quantised q;
    q.indices.resize(rgba.size() / 4);
    remapInto(result.get(), image.get(), dither, q.indices.data());
    // Read after the remap, which moves the colours on (all but the fixed).
    q.palette = paletteOf(result.get());
    if (first) moveToFront(q.palette, q.indices, *first);
    return q;
}

std::vector<Colour> swapIn(const imaging::RgbImage& in, std::vector<Colour> palette, Colour first) {
    // With each pixel's nearest and next nearest colours, the error once an
    // entry goes is known without remapping: its pixels move to the next
    // nearest or to `first`, every other pixel to `first` if that is nearer.
    // A sample of at most 2^16 pixels, evenly spread, is enough to choose.
    auto distance = [&](std::size_t i, const Colour& c) {
        long dr = in.rgb[i * 3] - c.red, dg = in.rgb[i * 3 + 1] - c.green, db = in.rgb[i * 3 + 2] - c.blue;
        return dr * dr + dg * dg + db * db;
    };
    std::size_t pixels = static_cast<std::size_t>(in.width) * in.height;
    std::size_t step = std::max<std::size_t>(1, pixels >> 16);
    std::vector<long> loss(palette.size());
    for (std::size_t i = 0; i < pixels; i += step) {
        long toFirst = distance(i, first);
        long best = std::numeric_limits<long>::max(), next = best;
        std::size_t at = 0;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            long d = distance(i, palette[k]);
            if (d < best) next = best, best = d, at = k;
            else if (d < next) next = d;
        }
        // Only the change matters: what losing its nearest costs this pixel,
        // less what `first` saves it whichever entry goes.
        loss[at] += std::min(toFirst, next) - std::min(toFirst, best);
    }
    std::size_t k = static_cast<std::size_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
    palette[k] = palette[0];
    palette[0] = first;
    return palette;
}

namespace {

using Centre = std::array<double, 3>;

// The image's distinct colours, each with the number of pixels that show it.
struct Counted {
    Centre rgb;
    double n;
};

std::vector<Counted> distinctColours(const imaging::RgbImage& in) {
    std::size_t pixels = static_cast<std::size_t>(in.width) * in.height;
    std::vector<uint32_t> keys(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        keys[i] = uint32_t{in.rgb[i * 3]} << 16 | uint32_t{in.rgb[i * 3 + 1]} << 8 | in.rgb[i * 3 + 2];
    std::sort(keys.begin(), keys.end());
    std::vector<Counted> colours;
    for (std::size_t i = 0; i < pixels;) {
        std::size_t j = i;
        while (j < pixels && keys[j] == keys[i]) ++j;
        colours.push_back({{double(keys[i] >> 16), double(keys[i] >> 8 & 255), double(keys[i] & 255)}, double(j - i)});
        i = j;
    }
    return colours;
}

double squared(const Centre& a, const Centre& b) {
    double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

struct Clusters {
    std::vector<std::size_t> nearest;  // per distinct colour
    std::vector<double> error;         // per centre: its colours' squared error
    std::vector<double> loss;          // per centre: what the image loses without it
    double total = 0;
};

Clusters assign(const std::vector<Counted>& colours, const std::vector<Centre>& centres) {
    Clusters c{std::vector<std::size_t>(colours.size()), std::vector<double>(centres.size()),
               std::vector<double>(centres.size()), 0};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        double best = std::numeric_limits<double>::max(), next = best;
        std::size_t at = 0;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            double d = squared(colours[i].rgb, centres[k]);
            if (d < best) next = best, best = d, at = k;
            else if (d < next) next = d;
        }
        c.nearest[i] = at;
        c.error[at] += best * colours[i].n;
        c.loss[at] += (next - best) * colours[i].n;
        c.total += best * colours[i].n;
    }
    return c;
}

// Lloyd's iterations from `centres`, those before `from` held: the error
// falls each time, until it settles.
Clusters settle(const std::vector<Counted>& colours, std::vector<Centre>& centres, std::size_t from) {
    Clusters c = assign(colours, centres);
    for (int iteration = 0; iteration < 100; ++iteration) {
        std::vector<Centre> sums(centres.size());
        std::vector<double> counts(centres.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            for (int k = 0; k < 3; ++k) sums[c.nearest[i]][k] += colours[i].rgb[k] * colours[i].n;
            counts[c.nearest[i]] += colours[i].n;
        }
        for (std::size_t k = from; k < centres.size(); ++k)
            if (counts[k] > 0)
                for (int j = 0; j < 3; ++j) centres[k][j] = sums[k][j] / counts[k];
        Clusters next = assign(colours, centres);
        bool settled = next.total >= c.total * (1 - 1e-5);
        c = std::move(next);
        if (settled) break;
    }
    return c;
}

}  // namespace

std::vector<Colour> refinePalette(const imaging::RgbImage& in, const std::vector<Colour>& palette, std::size_t from) {
    std::vector<Counted> colours = distinctColours(in);
    std::vector<Centre> centres;
    for (const Colour& c : palette) centres.push_back({double(c.red), double(c.green), double(c.blue)});
    Clusters best = settle(colours, centres, from);
    // Lloyd stops where no one centre gains by moving; the centre whose loss
    // costs least can still do better splitting the cluster of most error:
    // the two then sit either side of its mean along its widest channel.
    for (int trial = 0; trial < 8 && centres.size() > from + 1; ++trial) {
        std::size_t cheapest = from;
        for (std::size_t k = from; k < centres.size(); ++k)
            if (best.loss[k] < best.loss[cheapest]) cheapest = k;
        std::size_t widest = cheapest == 0 ? 1 : 0;
        for (std::size_t k = 0; k < centres.size(); ++k)
            if (k != cheapest && best.error[k] > best.error[widest]) widest = k;
        Centre spread{}, mean = centres[widest];
        double n = 0;
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (best.nearest[i] == widest) {
                for (int j = 0; j < 3; ++j) {
                    double d = colours[i].rgb[j] - mean[j];
                    spread[j] += d * d * colours[i].n;
                }
                n += colours[i].n;
            }
        int axis = static_cast<int>(std::max_element(spread.begin(), spread.end()) - spread.begin());
        double offset = std::sqrt(spread[axis] / std::max(n, 1.0));
        std::vector<Centre> tried = centres;
        tried[cheapest] = mean;
        tried[cheapest][axis] += offset;
        if (widest >= from) tried[widest][axis] -= offset;
        Clusters after = settle(colours, tried, from);
        if (after.total >= best.total) break;
        best = std::move(after);
        centres = std::move(tried);
    }
    std::vector<Colour> out = palette;
    auto level = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (std::size_t k = from; k < centres.size(); ++k)
        out[k] = {level(centres[k][0]), level(centres[k][1]), level(centres[k][2])};
    return out;
}

std::vector<uint8_t> remap(const imaging::RgbImage& in, const std::vector<Colour>& palette, Dither dither) {
    if (dither == Dither::ordered || palette.size() == 1) return orderedRemap(in, palette);
    // libimagequant finds the nearest colour in a space of its own; for a few
    // colours, the nearest in RGB costs little and comes closer to the image.
    if (dither == Dither::none && palette.size() <= 16) {
        std::vector<uint8_t> out(static_cast<std::size_t>(in.width) * in.height);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(nearest(palette, in.rgb[i * 3], in.rgb[i * 3 + 1], in.rgb[i * 3 + 2]));
        return out;
    }
    Liq<liq_attr> attr = attributes(static_cast<int>(palette.size()));
    std::vector<uint8_t> rgba = rgbaOf(in);
    Liq<liq_result> result = fixedPalette(attr.get(), palette);
    std::vector<uint8_t> out(rgba.size() / 4);
    for (Band band : bandsOf(in)) {
        Liq<liq_image> image = imageOf(attr.get(), rgba, in.width, band);
        remapInto(result.get(), image.get(), dither, out.data() + static_cast<std::size_t>(band.firstRow) * in.width);
    }
    // Its palette holds ours in an order of its own.
    const liq_palette* p = liq_get_palette(result.get());
    std::vector<uint8_t> ours(p->count);
    for (unsigned k = 0; k < p->count; ++k)
        ours[k] = static_cast<uint8_t>(nearest(palette, p->entries[k].r, p->entries[k].g, p->entries[k].b));
    for (uint8_t& index : out) index = ours[index];
    return out;
}

void fitPalette(const imaging::RgbImage& in, const std::vector<uint8_t>& indices, std::vector<Colour>& palette,
                std::size_t from) {
    std::vector<std::array<uint64_t, 4>> sums(palette.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        std::array<uint64_t, 4>& s = sums[indices[i]];
        s[0] += in.rgb[i * 3], s[1] += in.rgb[i * 3 + 1], s[2] += in.rgb[i * 3 + 2], s[3] += 1;
    }
    auto mean = [](uint64_t sum, uint64_t n) { return static_cast<uint8_t>((sum * 2 + n) / (n * 2)); };
    for (std::size_t k = from; k < palette.size(); ++k)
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

namespace maker {

std::string hexOf(const Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

}  // namespace maker
