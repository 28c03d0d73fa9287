// The EGA's palette, the dithering modes, and the
// size a picture may have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "maker/dos_limits.h"
#include "maker/ega_palette.h"
#include "maker/targets.h"
#include "picturefile/writer.h"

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

struct FitsCase {
    maker::Dither dither;
    int width, height;
};

class ColoursThatFit : public testing::TestWithParam<FitsCase> {};

// An image made only of a palette's colours has nothing to dither: a fixed
// palette gets back every index in its own order, and a chosen one every
// colour. Images of more than 2^22 pixels go to libimagequant in bands
// (which must agree, and under the sanitizer leak nothing).
TEST_P(ColoursThatFit, RemapOntoAFixedPaletteGivesBackItsIndexes) {
    const FitsCase& c = GetParam();
    const std::vector<Colour> palette = {{0xAA, 0x55, 0}, {0, 0, 0},       {0xFF, 0xFF, 0xFF}, {0x55, 0x55, 0xFF},
                                         {0, 0xAA, 0},    {0xAA, 0, 0xAA}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}};
    std::vector<uint8_t> indices = stripes(c.width, c.height, 8);
    EXPECT_TRUE(maker::remap(paletteImage(c.width, indices, palette), palette, c.dither) == indices);
}

TEST_P(ColoursThatFit, QuantisingToAsManyColoursKeepsThemExactly) {
    const FitsCase& c = GetParam();
    const std::vector<Colour> colours = {{12, 200, 40}, {250, 10, 90}, {30, 30, 160}, {200, 190, 180}, {90, 60, 20}};
    imaging::RgbImage image = paletteImage(c.width, stripes(c.width, c.height, 5), colours);
    maker::Quantised q = maker::quantise(image, 8, c.dither);
    EXPECT_TRUE(std::isinf(maker::peakSignalToNoise(image, q.indices, q.palette)));
}

INSTANTIATE_TEST_SUITE_P(Dithers, ColoursThatFit, testing::Values(
    FitsCase{maker::Dither::none, 48, 20},
    FitsCase{maker::Dither::floydSteinberg, 48, 20},
    FitsCase{maker::Dither::none, 2100, 2000},           // two bands
    FitsCase{maker::Dither::floydSteinberg, 2100, 2000}
), [](const auto& info) {
    const FitsCase& c = info.param;
    return std::string(c.dither == maker::Dither::none ? "None" : "Diffused") + std::to_string(c.width) + "x" +
           std::to_string(c.height);
});

// The means worked by hand: entry 0 serves (10,20,30), (20,40,50) and
// (30,40,51), entry 1 only (7,8,9); entry 2 serves no pixel and stays.
TEST(FitPalette, MovesEachColourToItsPixelsRoundedMean) {
    imaging::RgbImage image{4, 1, {10, 20, 30, 7, 8, 9, 20, 40, 50, 30, 40, 51}};
    std::vector<Colour> palette = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}};
    maker::fitPalette(image, {0, 1, 0, 0}, palette);
    EXPECT_EQ(palette, (std::vector<Colour>{{20, 33, 44}, {7, 8, 9}, {1, 2, 3}}));
}

}  // namespace

namespace {

struct CodingCase {
    int width, bits;
};

class FewestRunLengthBytes : public testing::TestWithParam<CodingCase> {};

// The bound that refuses pictures before their colours are chosen: a flat
// picture codes to exactly it, and no picture to less.
TEST_P(FewestRunLengthBytes, IsWhatAFlatPictureTakesAndNothingTakesLess) {
    const CodingCase& c = GetParam();
    picturefile::IndexedImage picture;
    picture.width = c.width;
    picture.height = 3;
    picture.bitsPerPixel = c.bits;
    picture.pixels.assign(static_cast<std::size_t>(c.width) * 3, 0);
    std::size_t fewest = maker::fewestRunLengthBytes({c.width, 3, c.bits});
    EXPECT_EQ(picturefile::encodePixelData(picture, picturefile::Compression::runLength).size(), fewest);

    std::mt19937 random(c.width);
    for (int trial = 0; trial < 20; ++trial) {
        // Long runs of few colours, where the coding is shortest.
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            if (random() % 50 == 0) picture.pixels[i] = static_cast<uint8_t>(random() % (1u << c.bits));
            else if (i > 0) picture.pixels[i] = picture.pixels[i - 1];
        EXPECT_GE(picturefile::encodePixelData(picture, picturefile::Compression::runLength).size(), fewest);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FewestRunLengthBytes, testing::Values(
    CodingCase{1, 8}, CodingCase{62, 8}, CodingCase{63, 8}, CodingCase{64, 8}, CodingCase{65, 8},
    CodingCase{127, 8}, CodingCase{640, 8}, CodingCase{505, 1}, CodingCase{1000, 1}, CodingCase{1009, 4},
    CodingCase{8, 3}
), [](const auto& info) {
    return "Width" + std::to_string(info.param.width) + "Bits" + std::to_string(info.param.bits);
});

TEST(SizeProblem, RefusesWhatNoCodingAllowedFitsAndHintsAtWhatWould) {
    constexpr std::size_t viewer = 10000;
    // 1000 x 700 in 8 bits: 700000 bytes raw, at least 700 x 32 coded.
    EXPECT_EQ(maker::sizeProblem({1000, 700, 8}, {0, 0}, {true, true}, viewer), "");
    EXPECT_EQ(maker::sizeProblem({1000, 700, 8}, {0, 0}, {false, true}, viewer), "");
    EXPECT_EQ(maker::sizeProblem({1000, 700, 8}, {0, 0}, {true, false}, viewer),
              "1000 x 700 pixels in 8 bits need a load image of 710000 bytes uncoded; DOS on a 640 KB machine "
              "leaves a program about 614400 (600 KB); run-length coded it may fit (--rle)");
    EXPECT_EQ(maker::sizeProblem({1000, 700, 1}, {0, 0}, {true, false}, viewer), "") << "87500 bytes raw";
    // 5000 x 5000: at least 160 bytes a line coded.
    std::string problem = maker::sizeProblem({5000, 5000, 8}, {0, 0}, {true, true}, viewer);
    EXPECT_TRUE(problem.starts_with("5000 x 5000 pixels in 8 bits need a load image of at least 810000 bytes "
                                    "run-length coded;")) << problem;
    std::size_t hint = problem.find("; at --size ");
    ASSERT_NE(hint, std::string::npos) << problem;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(problem.c_str() + hint, "; at --size %dx%d it fits uncoded", &w, &h), 2) << problem;
    EXPECT_EQ(w, h);
    EXPECT_LE(viewer + maker::rawPixelBytes({w, h, 8}), maker::LargestLoadImage);
    EXPECT_GT(viewer + maker::rawPixelBytes({w + 8, h + 8, 8}), maker::LargestLoadImage) << "not much smaller";
    EXPECT_EQ(maker::sizeProblem({32768, 1, 1}, {0, 0}, {true, true}, viewer),
              "32768 x 1 pixels; a picture has at most 32767 in each direction");
    EXPECT_EQ(maker::sizeProblem({1, 32767, 1}, {0, 0}, {true, true}, viewer), "");
    // Padding to the screen counts, in the need and in the hint: 1300 x 400
    // is padded to 1300 x 480, and a smaller image still to 480 lines.
    problem = maker::sizeProblem({1300, 400, 8}, {640, 480}, {true, false}, viewer);
    EXPECT_TRUE(problem.starts_with("1300 x 400 pixels (padded to 1300 x 480) in 8 bits need a load image of 634000 "
                                    "bytes uncoded;")) << problem;
    auto [fitsWidth, fitsHeight] = maker::sizeThatFits({1300, 400, 8}, {640, 480}, viewer);
    EXPECT_LE(viewer + maker::rawPixelBytes(maker::paddedPicture({fitsWidth, fitsHeight, 8}, {640, 480})),
              maker::LargestLoadImage);
    EXPECT_GT(viewer + maker::rawPixelBytes({fitsWidth, 480, 8}), viewer + maker::rawPixelBytes({fitsWidth, fitsHeight, 8}));
}

}  // namespace
