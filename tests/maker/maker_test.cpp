// The EGA's palette, the dithering modes, and the
// size a picture may have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "maker/dos_limits.h"
#include "maker/ega_palette.h"
#include "maker/picture_colours.h"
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
    std::vector<Colour> palette = maker::chooseEgaPalette(image, 16, std::nullopt);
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
    std::vector<Colour> palette = maker::chooseEgaPalette(image, 16, std::nullopt);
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
    maker::Quantised q = maker::quantise(image, 8, c.dither, std::nullopt);
    EXPECT_TRUE(std::isinf(maker::peakSignalToNoise(image, q.indices, q.palette)));
}

INSTANTIATE_TEST_SUITE_P(Dithers, ColoursThatFit, testing::Values(
    FitsCase{maker::Dither::none, 48, 20},
    FitsCase{maker::Dither::floydSteinberg, 48, 20},
    FitsCase{maker::Dither::none, 2100, 2000},           // two bands
    FitsCase{maker::Dither::floydSteinberg, 2100, 2000}
), [](const auto& tested) {
    const FitsCase& c = tested.param;
    return std::string(c.dither == maker::Dither::none ? "None" : "Diffused") + std::to_string(c.width) + "x" +
           std::to_string(c.height);
});

struct HeldCase {
    const char* name;
    maker::Target target;
    int colours;
    maker::Dither dither;
    int width, height;
    Colour background;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class BackgroundHeld : public testing::TestWithParam<HeldCase> {};

// A photo-like field with no pixel near the background: entry 0 is the
// background all the same (the EGA's nearest colour), every colour counted
// within the maximum, and it serves no pixel far from it; the image loses
// little by it.
TEST_P(BackgroundHeld, AtEntryZeroWithinTheColours) {
    const HeldCase& c = GetParam();
    imaging::RgbImage image{c.width, c.height, {}};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            image.rgb.insert(image.rgb.end(), {uint8_t(60 + x * 150 / c.width), uint8_t(80 + y * 150 / c.height),
                                               uint8_t(90 + (x + y) % 97)});
    maker::ColourChoice choice{c.target, c.colours > 16 ? 8 : 4, c.colours, c.dither, c.background};
    picturefile::IndexedImage picture = maker::pictureOf(image, choice);
    Colour expected = c.target == maker::Target::ega ? maker::nearestEgaColour(c.background) : c.background;
    EXPECT_EQ(picture.palette[0], expected);
    int most = 0;
    for (uint8_t index : picture.pixels) most = std::max<int>(most, index);
    EXPECT_LT(most, c.colours);
    EXPECT_LT(std::count(picture.pixels.begin(), picture.pixels.end(), 0), image.rgb.size() / 3 / 100)
        << "the background is far from every pixel";
    maker::ColourChoice free = choice;
    free.background.reset();
    picturefile::IndexedImage unheld = maker::pictureOf(image, free);
    double held = maker::peakSignalToNoise(image, picture.pixels, maker::shownColours(picture));
    double without = maker::peakSignalToNoise(image, unheld.pixels, maker::shownColours(unheld));
    EXPECT_GT(held, without - 0.5) << "one colour less to choose";
}

INSTANTIATE_TEST_SUITE_P(Targets, BackgroundHeld, testing::Values(
    HeldCase{"SvgaDiffusedBlack", maker::Target::svga, 256, maker::Dither::floydSteinberg, 120, 90, {0, 0, 0}},
    HeldCase{"SvgaPlainOrange", maker::Target::svga, 256, maker::Dither::none, 120, 90, {0xFF, 0x80, 0x10}},
    HeldCase{"SvgaOrderedWhite", maker::Target::svga, 256, maker::Dither::ordered, 120, 90, {0xFF, 0xFF, 0xFF}},
    HeldCase{"SvgaInBands", maker::Target::svga, 256, maker::Dither::floydSteinberg, 2100, 2000, {0x10, 0x20, 0x30}},
    HeldCase{"VgaPlainBlue", maker::Target::vga, 16, maker::Dither::none, 120, 90, {0x20, 0x40, 0xF0}},
    HeldCase{"VgaDiffusedBlack", maker::Target::vga, 16, maker::Dither::floydSteinberg, 120, 90, {0, 0, 0}},
    HeldCase{"EgaDiffusedRed", maker::Target::ega, 16, maker::Dither::floydSteinberg, 120, 90, {0xC0, 0x30, 0x20}},
    HeldCase{"EgaPlainBlack", maker::Target::ega, 16, maker::Dither::none, 120, 90, {0, 0, 0}}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct SwapCase {
    const char* name;
    int colours;
    Colour background;
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class BackgroundSwapped : public testing::TestWithParam<SwapCase> {};

// Holding the background costs the image no more than the free palette does
// with whichever one entry gives way to it: near a colour the image has,
// the background takes that colour's place; far from all, it still takes
// only one.
TEST_P(BackgroundSwapped, CostsNoMoreThanTheBestOneEntrySwap) {
    const SwapCase& c = GetParam();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    // Four flat patches, one near black, with noise, and a gradient band.
    const Colour patches[] = {{8, 10, 6}, {200, 40, 30}, {40, 160, 70}, {230, 220, 120}};
    imaging::RgbImage image{48, 40, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Colour p = y >= 32 ? Colour{uint8_t(x * 5), uint8_t(128), uint8_t(255 - x * 5)} : patches[(x / 24) * 2 + y / 16];
            for (uint8_t v : std::initializer_list<uint8_t>{p.red, p.green, p.blue})
                image.rgb.push_back(static_cast<uint8_t>(std::clamp(v + noise(random), 0, 255)));
        }
    maker::ColourChoice choice{maker::Target::vga, 4, c.colours, maker::Dither::none, c.background};
    picturefile::IndexedImage picture = maker::pictureOf(image, choice);
    EXPECT_EQ(picture.palette[0], c.background);
    double held = maker::peakSignalToNoise(image, picture.pixels, maker::shownColours(picture));

    maker::Quantised free = maker::quantise(image, c.colours, maker::Dither::none, std::nullopt);
    maker::fitPalette(image, free.indices, free.palette, 0);
    for (std::size_t k = 0; k < free.palette.size(); ++k) {
        std::vector<Colour> swapped = free.palette;
        swapped[k] = c.background;
        double swap = maker::peakSignalToNoise(image, maker::remap(image, swapped, maker::Dither::none), swapped);
        EXPECT_GE(held, swap) << "entry " << k << " swapped for the background does better";
    }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, BackgroundSwapped, testing::Values(
    SwapCase{"BlackNearAPatch", 4, {0, 0, 0}},
    SwapCase{"BlackAmongMore", 16, {0, 0, 0}},
    SwapCase{"MagentaFarFromAll", 4, {255, 0, 255}},
    SwapCase{"MagentaAmongMore", 16, {255, 0, 255}},
    SwapCase{"WhiteNearTheYellow", 8, {255, 255, 255}}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct FirstCase {
    const char* name;
    std::vector<imaging::PngColour> palette;
    std::vector<uint8_t> indices;
    int colours;
    bool put;
    std::vector<imaging::PngColour> after;  // the palette afterwards
};

// The background goes to entry 0 by a swap, so each pixel keeps its colour.
TEST(PutBackgroundFirst, SwapsInTheEntryThatHoldsItOrAFreeOne) {
    const imaging::PngColour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    for (const FirstCase& c :
         {FirstCase{"already first", {black, red}, {0, 1, 1}, 16, true, {black, red}},
          FirstCase{"held", {red, black, green}, {0, 1, 2, 0}, 16, true, {black, red, green}},
          FirstCase{"held unused", {red, green, black}, {0, 1}, 16, true, {black, green, red}},
          FirstCase{"an unused entry", {red, green, blue}, {0, 1, 0}, 16, true, {black, green, red}},
          FirstCase{"entry 0 unused", {red, green, blue}, {1, 2}, 16, true, {black, green, blue}},
          FirstCase{"past the palette", {red, green}, {0, 1}, 4, true, {black, green, red}},
          FirstCase{"held beyond the colours", {red, green, black}, {0, 1}, 2, false, {red, green, black}},
          FirstCase{"none free", {red, green}, {0, 1}, 2, false, {red, green}}}) {
        imaging::PaletteImage image{static_cast<int>(c.indices.size()), 1, 8, c.indices, c.palette};
        EXPECT_EQ(maker::putBackgroundFirst(image, {0, 0, 0}, c.colours), c.put) << c.name;
        EXPECT_EQ(image.palette, c.after) << c.name;
        for (std::size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(image.palette.at(image.indices[i]), c.palette[c.indices[i]]) << c.name << " pixel " << i;
    }
}

// Four flat patches and four centres piled on one of them, black held at
// entry 0: Lloyd alone leaves the pile where it is (ties go to the first),
// splitting the cluster of most error spreads it to one centre a patch.
TEST(RefinePalette, SplitsPiledCentresOntoEveryPatchAndHoldsTheFirst) {
    const Colour patches[] = {{200, 40, 30}, {40, 160, 70}, {230, 220, 120}, {20, 30, 200}};
    imaging::RgbImage image{16, 4, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (uint8_t v : std::initializer_list<uint8_t>{patches[x / 4].red, patches[x / 4].green, patches[x / 4].blue}) image.rgb.push_back(v);
    const Colour black{0, 0, 0};
    std::vector<Colour> piled = {black, patches[0], patches[0], patches[0], patches[0]};
    std::vector<Colour> refined = maker::refinePalette(image, piled, 1);
    EXPECT_EQ(refined[0], black);
    for (const Colour& p : patches) EXPECT_NE(std::find(refined.begin(), refined.end(), p), refined.end()) << maker::hexOf(p);
}

// The means worked by hand: entry 0 serves (10,20,30), (20,40,50) and
// (30,40,51), entry 1 only (7,8,9); entry 2 serves no pixel and stays.
TEST(FitPalette, MovesEachColourToItsPixelsRoundedMean) {
    imaging::RgbImage image{4, 1, {10, 20, 30, 7, 8, 9, 20, 40, 50, 30, 40, 51}};
    std::vector<Colour> palette = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}};
    maker::fitPalette(image, {0, 1, 0, 0}, palette, 0);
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
), [](const auto& tested) {
    return "Width" + std::to_string(tested.param.width) + "Bits" + std::to_string(tested.param.bits);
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
