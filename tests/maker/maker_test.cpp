// The EGA's palette and the dithering modes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "maker/ega_palette.h"

namespace {

using maker::Colour;

imaging::RgbImage flat(int width, int height, Colour c) {
    imaging::RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
    return image;
}

bool isEgaColour(Colour c) { return c.red % 0x55 == 0 && c.green % 0x55 == 0 && c.blue % 0x55 == 0; }

TEST(EgaPalette, IsDistinctColoursOfTheSixtyFour) {
    // A photo-like field: every hue and level, none of them an EGA colour.
    imaging::RgbImage image{96, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            image.rgb.insert(image.rgb.end(), {uint8_t(x * 8 / 3 + 3), uint8_t(y * 4 - y / 8), uint8_t(200 - x)});
    std::vector<Colour> palette = maker::chooseEgaPalette(image, 16);
    EXPECT_EQ(palette.size(), 16u);
    std::set<std::tuple<int, int, int>> distinct;
    for (Colour c : palette) {
        EXPECT_TRUE(isEgaColour(c)) << int(c.red) << "," << int(c.green) << "," << int(c.blue);
        distinct.insert({c.red, c.green, c.blue});
    }
    EXPECT_EQ(distinct.size(), palette.size());
}

TEST(EgaPalette, FindsTheEgaColoursAnImageIsMadeOf) {
    // Three bands of colours near 55h/AAh levels: the palette is the three.
    imaging::RgbImage image{30, 10, {}};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) {
            Colour c = x < 10 ? Colour{0x58, 0, 0xA8} : x < 20 ? Colour{0xFD, 0xFD, 0x52} : Colour{0x02, 0xAC, 0xAA};
            image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
        }
    std::vector<Colour> palette = maker::chooseEgaPalette(image, 16);
    std::set<std::tuple<int, int, int>> found;
    for (Colour c : palette) found.insert({c.red, c.green, c.blue});
    EXPECT_EQ(found, (std::set<std::tuple<int, int, int>>{{0x55, 0, 0xAA}, {0xFF, 0xFF, 0x55}, {0, 0xAA, 0xAA}}));
}

// Mid grey on black and white: ordered dithering repeats the 8 by 8 Bayer
// tile with half the pixels white; error diffusion (in libimagequant's
// gamma) mixes both without a tile.
TEST(Dithering, FlatGreyOnBlackAndWhite) {
    const std::vector<Colour> blackWhite = {{0, 0, 0}, {255, 255, 255}};
    imaging::RgbImage grey = flat(64, 64, {128, 128, 128});
    auto whites = [](const std::vector<uint8_t>& p) { return std::count(p.begin(), p.end(), 1); };
    auto tiled = [](const std::vector<uint8_t>& p) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (p[y * 64 + x] != p[(y % 8) * 64 + x % 8]) return false;
        return true;
    };

    std::vector<uint8_t> none = maker::remap(grey, blackWhite, maker::Dither::none);
    EXPECT_TRUE(whites(none) == 0 || whites(none) == 64 * 64) << "one colour";

    std::vector<uint8_t> ordered = maker::remap(grey, blackWhite, maker::Dither::ordered);
    EXPECT_TRUE(tiled(ordered));
    EXPECT_EQ(whites(ordered), 64 * 64 / 2);
    EXPECT_NE(ordered[0], ordered[1]) << "neighbours differ at 50%";

    std::vector<uint8_t> diffused = maker::remap(grey, blackWhite, maker::Dither::floydSteinberg);
    EXPECT_GT(whites(diffused), 64 * 64 / 3);
    EXPECT_LT(whites(diffused), 64 * 64 * 2 / 3);
    EXPECT_FALSE(tiled(diffused));
}

TEST(Dithering, OrderedGivesAQuarterGreyAQuarterWhite) {
    imaging::RgbImage grey = flat(16, 16, {64, 64, 64});
    std::vector<uint8_t> ordered = maker::remap(grey, {{0, 0, 0}, {255, 255, 255}}, maker::Dither::ordered);
    EXPECT_EQ(std::count(ordered.begin(), ordered.end(), 1), 16 * 16 / 4);
}

}  // namespace

namespace {

// Each pixel one of `palette`'s colours, chosen by `indices`.
imaging::RgbImage paletteImage(int width, const std::vector<uint8_t>& indices, const std::vector<Colour>& palette) {
    imaging::RgbImage image{width, static_cast<int>(indices.size()) / width, {}};
    for (uint8_t i : indices) image.rgb.insert(image.rgb.end(), {palette[i].red, palette[i].green, palette[i].blue});
    return image;
}

std::vector<uint8_t> stripes(int width, int height, int count) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices.push_back(static_cast<uint8_t>((x / 3 + y / 2) % count));
    return indices;
}

class ColoursThatFit : public testing::TestWithParam<maker::Dither> {};

// An image made only of a palette's colours has nothing to dither: a fixed
// palette gets back every index in its own order, and a chosen one every colour.
TEST_P(ColoursThatFit, RemapOntoAFixedPaletteGivesBackItsIndexes) {
    const std::vector<Colour> palette = {{0xAA, 0x55, 0}, {0, 0, 0},       {0xFF, 0xFF, 0xFF}, {0x55, 0x55, 0xFF},
                                         {0, 0xAA, 0},    {0xAA, 0, 0xAA}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}};
    std::vector<uint8_t> indices = stripes(48, 20, 8);
    EXPECT_EQ(maker::remap(paletteImage(48, indices, palette), palette, GetParam()), indices);
}

TEST_P(ColoursThatFit, QuantisingToAsManyColoursKeepsThemExactly) {
    const std::vector<Colour> colours = {{12, 200, 40}, {250, 10, 90}, {30, 30, 160}, {200, 190, 180}, {90, 60, 20}};
    imaging::RgbImage image = paletteImage(40, stripes(40, 24, 5), colours);
    maker::Quantised q = maker::quantise(image, 8, GetParam());
    EXPECT_TRUE(std::isinf(maker::peakSignalToNoise(image, q.indices, q.palette)));
}

INSTANTIATE_TEST_SUITE_P(Dithers, ColoursThatFit, testing::Values(maker::Dither::none, maker::Dither::floydSteinberg));

// The means worked by hand: entry 0 serves (10,20,30), (20,40,50) and
// (30,40,51), entry 1 only (7,8,9); entry 2 serves no pixel and stays.
TEST(FitPalette, MovesEachColourToItsPixelsRoundedMean) {
    imaging::RgbImage image{4, 1, {10, 20, 30, 7, 8, 9, 20, 40, 50, 30, 40, 51}};
    std::vector<Colour> palette = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}};
    maker::fitPalette(image, {0, 1, 0, 0}, palette);
    EXPECT_EQ(palette, (std::vector<Colour>{{20, 33, 44}, {7, 8, 9}, {1, 2, 3}}));
}

}  // namespace
