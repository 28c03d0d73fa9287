/*
 * Turns an image into palette indexes and colours for a target, either by keeping a palette
 * image's own or by choosing new ones. A 1-bit picture takes its pixels from luminance alone, the
 * EGA draws on its fixed colours, and the rest are quantised freely. If a background is asked for
 * on that last path, several palettes holding it compete and the closest to the image wins. The
 * palette-image functions work on indexes in use, so a colour no pixel refers to does not count
 * against the image.
 */
#include "maker/picture_colours.h"

#include <algorithm>

#include "maker/ega_palette.h"
#include "maker/one_bit.h"

namespace maker {
namespace {

bool isEgaColour(const imaging::PngColour& c) {
    // The multiples of 55h that a byte can hold are 0, 85, 170 and 255, the four EGA levels.
    auto level = [](uint8_t v) { return v % 0x55 == 0; };
    return level(c.red) && level(c.green) && level(c.blue);
}

bool isBlackOrWhite(const imaging::PngColour& c, uint8_t index) {
    uint8_t level = index == 0 ? 0 : 255;
    return c.red == level && c.green == level && c.blue == level;
}

// The weights add up to 1000, so white comes to 255000; the values serve only to order colours,
// and need no scaling back.
int brightness(const Colour& c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

// Where the background is near a colour the image needs anyway, the free
// palette with that entry made the background loses nearly nothing; where
// it is not, one colour fewer chosen around it does better. For a few
// colours, where each counts, the swapped palette also refined by k-means
// around the held background. Whichever comes closest to the image once
// remapped.
Quantised holding(const imaging::RgbImage& in, const ColourChoice& choice, const std::vector<Colour>& free,
                  Colour background) {
    // The pixels are mapped before the palette is fitted, because fitPalette takes their indexes.
    // The 1 is passed where the background is held at entry 0; pictureOf passes 0, as nothing is
    // held there yet.
    auto fitted = [&](std::vector<Colour> palette) {
        Quantised q{std::move(palette), {}};
        q.indices = remap(in, q.palette, choice.dither);
        fitPalette(in, q.indices, q.palette, 1);
        return q;
    };
    std::vector<Colour> swapped = swapIn(in, free, background);
    Quantised fixed = quantise(in, choice.colours, choice.dither, background);
    fitPalette(in, fixed.indices, fixed.palette, 1);
    std::vector<Quantised> candidates = {std::move(fixed), fitted(swapped)};
    if (choice.colours <= 16) candidates.push_back(fitted(refinePalette(in, swapped, 1)));
    auto psnr = [&](const Quantised& q) { return peakSignalToNoise(in, q.indices, q.palette); };
    // On a tie max_element gives the first candidate, which is the palette chosen around the
    // background from the start.
    return *std::max_element(candidates.begin(), candidates.end(),
                             [&](const Quantised& a, const Quantised& b) { return psnr(a) < psnr(b); });
}

}  // namespace

bool fitsAsItIs(const imaging::PaletteImage& png, const ColourChoice& choice) {
    for (uint8_t index : png.indices) {
        // The bounds are tested before the palette is read below, so an index past its end refuses
        // the image.
        if (index >= choice.colours || index >= png.palette.size()) return false;
        if (choice.target == Target::ega && !isEgaColour(png.palette[index])) return false;
        // A 1-bit screen shows index 0 black and 1 white, whatever the palette says.
        if (choice.bits == 1 && !isBlackOrWhite(png.palette[index], index)) return false;
    }
    return true;
}

bool putBackgroundFirst(imaging::PaletteImage& image, Colour background, int colours) {
    imaging::PngColour wanted{background.red, background.green, background.blue};
    std::vector<bool> used(256);
    for (uint8_t index : image.indices) used[index] = true;
    // Entries from `colours` on are not searched: the background must come from the part of the
    // palette the picture may use.
    int entries = std::min<int>(colours, static_cast<int>(image.palette.size()));
    int at = 0;
    while (at < entries && image.palette[at] != wanted) ++at;
    if (at == entries) {
        // No entry holds the background, so the first index no pixel uses is taken. It may lie
        // past the palette's end, which then grows to reach it. Nothing has been changed yet when
        // this fails, so the caller keeps its image intact.
        at = 0;
        while (at < colours && used[at]) ++at;
        if (at == colours) return false;
        if (at >= static_cast<int>(image.palette.size())) image.palette.resize(at + 1);
        image.palette[at] = wanted;
    }
    std::swap(image.palette[0], image.palette[at]);
    auto k = static_cast<uint8_t>(at);
    // Pixels follow their colours through the swap: with the background found at 3, index 0
    // becomes 3, 3 becomes 0 and 5 stays. With it already at 0, nothing changes.
    for (uint8_t& index : image.indices) index = index == 0 ? k : index == k ? 0 : index;
    return true;
}

picturefile::IndexedImage pictureOf(const imaging::RgbImage& in, const ColourChoice& choice) {
    Quantised q;
    if (choice.bits == 1) {
        q.palette = {{0, 0, 0}, {255, 255, 255}};
        q.indices = litPixels(in, choice.dither);
    } else if (choice.target == Target::ega) {
        std::optional<Colour> first;
        // Snapped first, since chooseEgaPalette puts this colour into the palette as it is given.
        if (choice.background) first = nearestEgaColour(*choice.background);
        q.palette = chooseEgaPalette(in, choice.colours, first);
        q.indices = remap(in, q.palette, choice.dither);
    } else {
        q = quantise(in, choice.colours, choice.dither, std::nullopt);
        fitPalette(in, q.indices, q.palette, 0);
        if (choice.background) q = holding(in, choice, q.palette, *choice.background);
    }
    picturefile::IndexedImage picture;
    picture.width = in.width;
    picture.height = in.height;
    picture.bitsPerPixel = choice.bits;
    picture.pixels = std::move(q.indices);
    std::copy(q.palette.begin(), q.palette.end(), picture.palette.begin());
    return picture;
}

std::vector<Colour> shownColours(const picturefile::IndexedImage& picture) {
    if (picture.bitsPerPixel == 1) return {{0, 0, 0}, {255, 255, 255}};
    return {picture.palette.begin(), picture.palette.end()};
}

std::string twoColourWarning(const imaging::RgbImage& in) {
    std::vector<Colour> c = choosePalette(in, 2, std::nullopt);
    std::sort(c.begin(), c.end(), [](const Colour& a, const Colour& b) { return brightness(a) < brightness(b); });
    const Colour &dark = c.front(), &light = c.back();
    // Black on white passes, and so do greys of 60 and 200; yellow (255, 255, 0) on black does
    // not, as its lowest channel is 0.
    bool nearBlack = std::max({dark.red, dark.green, dark.blue}) <= 64;
    bool nearWhite = std::min({light.red, light.green, light.blue}) >= 192;
    if (nearBlack && nearWhite) return {};
    return "its colours " + hexOf(dark) + " and " + hexOf(light) +
           " show in black and white on a 1-bit screen; --bits 2 keeps them";
}

}  // namespace maker
