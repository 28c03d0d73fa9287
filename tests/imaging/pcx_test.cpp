/*
 * Checks PCX reading and writing from both ends: sample files are decoded and compared with a
 * reference picture, known pixels or an expected palette, and small files made in a scratch folder
 * are read back. Pictures are decoded through `read`, which gives RGB triples and, for palette
 * pictures, an optional `indexed` part with the indices and the palette. Refusals are expected as
 * a FileError whose text begins with the file's path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/image_input.h"
#include "imaging/pcx_write.h"
#include "support/scratch_folder.h"

namespace {

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty vector and
// no exception, so a wrong path shows up only in what the caller does with the bytes.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using imaging::PngColour;

std::filesystem::path sample(const std::string& name) { return std::filesystem::path(PCX_SAMPLES) / name; }

imaging::SourceImage read(const std::filesystem::path& path) { return imaging::readImage(path, {}); }

// Rows follow each other without padding, three bytes a pixel: (4, 1) in a picture 10 wide starts
// at 3 * (1 * 10 + 4) = 42. The range is not checked, so x and y must lie inside the picture.
PngColour pixel(const imaging::RgbImage& image, int x, int y) {
    const uint8_t* p = image.rgb.data() + 3 * (std::size_t(y) * image.width + x);
    return {p[0], p[1], p[2]};
}

// The commons-imaging files hold one 10x10 picture in every layout; the raw
// 8-bit one is the reference for the others.
struct Layout {
    const char* file;
    bool versionThree;  // "no palette": shown black on white by our decision
};

class CommonsLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(CommonsLayouts, DecodeToTheSamePicture) {
    imaging::SourceImage reference = read(sample("1plane8bppUncompressed.pcx"));
    // Stops here if the reference has no indices, since they are dereferenced below.
    ASSERT_TRUE(reference.indexed);
    imaging::SourceImage image = read(sample(GetParam().file));
    ASSERT_EQ(image.rgb.width, 10);
    ASSERT_EQ(image.rgb.height, 10);
    // With no palette of its own, such a file can match the reference only in its indices; its
    // colours are held against fixed black and white, and the RGB comparison is skipped.
    if (GetParam().versionThree) {
        ASSERT_TRUE(image.indexed);
        EXPECT_EQ(image.indexed->indices, reference.indexed->indices);
        EXPECT_EQ(image.indexed->palette, (std::vector<PngColour>{{0, 0, 0}, {255, 255, 255}}));
        return;
    }
    EXPECT_EQ(image.rgb.rgb, reference.rgb.rgb);
    // Three 8-bit planes decode to plain RGB without indices, so for them the colours are the
    // whole comparison.
    if (image.indexed) {
        EXPECT_EQ(image.indexed->indices, reference.indexed->indices);
    }
}

INSTANTIATE_TEST_SUITE_P(Pcx, CommonsLayouts,
                         ::testing::Values(Layout{"1plane1bppCompressed.pcx", true},
                                           Layout{"1plane1bppUncompressed.pcx", true},
                                           Layout{"1plane2bppCompressed.pcx", false},
                                           Layout{"1plane4bppCompressed.pcx", false},
                                           Layout{"1plane8bppCompressed.pcx", false},
                                           Layout{"2plane1bppCompressed.pcx", false},
                                           Layout{"3plane1bppCompressed.pcx", false},
                                           Layout{"4plane1bppCompressed.pcx", false},
                                           Layout{"3plane8bppCompressed.pcx", false},
                                           Layout{"3plane8bppUncompressed.pcx", false}));

TEST(Pcx, ReferencePictureIsAnOutlinedAOnWhite) {
    imaging::SourceImage image = read(sample("1plane8bppUncompressed.pcx"));
    EXPECT_EQ(pixel(image.rgb, 0, 0), (PngColour{255, 255, 255}));
    EXPECT_EQ(image.indexed->indices[1 * 10 + 4], 1);  // the apex, from the raw bytes
    EXPECT_EQ(pixel(image.rgb, 4, 1), (PngColour{255, 0, 0}));
    EXPECT_EQ(image.indexed->palette.size(), 256u);
}

TEST(Pcx, TwentyFourBitsInOnePlaneIsRefusedByName) {
    for (const char* name : {"1plane24bppCompressed.pcx", "1plane32bppCompressed.pcx"}) {
        std::filesystem::path path = sample(name);
        try {
            read(path);
            // FAIL returns from the test, so the second file is not tried once the first has been
            // read.
            FAIL() << name << " was read";
        } catch (const imaging::FileError& e) {
            // `rfind` from position 0 can match only at the start, which makes this a prefix test
            // and leaves the rest of the message free. Both files must report 24 bits, the one
            // named 32bpp too.
            EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": malformed PCX: 24 bits in one plane", 0), 0u)
                << e.what();
        }
    }
}

TEST(Pcx, PhotoInThreePlanesMatchesAnotherDecoder) {
    // Pixels as ImageMagick decodes them.
    imaging::SourceImage image = read(sample("photo-300x225-24bit.pcx"));
    ASSERT_EQ(image.rgb.width, 300);
    ASSERT_EQ(image.rgb.height, 225);
    EXPECT_FALSE(image.indexed);
    EXPECT_EQ(pixel(image.rgb, 0, 0), (PngColour{27, 85, 133}));
    EXPECT_EQ(pixel(image.rgb, 150, 100), (PngColour{214, 55, 96}));
    // The bottom right corner, the last three bytes of the picture: a plane or line offset that
    // drifts would show here.
    EXPECT_EQ(pixel(image.rgb, 299, 224), (PngColour{107, 137, 148}));
}

TEST(Pcx, MonochromeWithHeaderPaletteIsBlackStarOnWhite) {
    imaging::SourceImage image = read(sample("DARKSTAR.PCX"));
    ASSERT_EQ(image.rgb.width, 88);
    ASSERT_EQ(image.rgb.height, 52);
    EXPECT_EQ(image.indexed->palette, (std::vector<PngColour>{{0, 0, 0}, {255, 255, 255}}));
    EXPECT_EQ(pixel(image.rgb, 0, 0), (PngColour{255, 255, 255}));
    EXPECT_EQ(pixel(image.rgb, 44, 16), (PngColour{0, 0, 0}));
}

TEST(Pcx, MonochromeWithAllZeroPaletteHasAWhiteBackground) {
    imaging::SourceImage image = read(sample("no-palette-monochrome.pcx"));
    ASSERT_EQ(image.rgb.width, 128);
    ASSERT_EQ(image.rgb.height, 152);
    EXPECT_EQ(image.indexed->palette, (std::vector<PngColour>{{0, 0, 0}, {255, 255, 255}}));
    std::size_t white = 0;
    // Index 1 is white and index 0 black, so the sum of the indices is the number of white pixels.
    // Of 128 * 152 = 19456 pixels, more than 14592 must be white.
    for (uint8_t index : image.indexed->indices) white += index;
    EXPECT_GT(white, image.indexed->indices.size() * 3 / 4);
}

TEST(Pcx, VersionThreeTakesTheDefaultEgaPalette) {
    imaging::SourceImage image = read(sample("animals.pcx"));
    ASSERT_EQ(image.rgb.width, 239);
    ASSERT_EQ(image.rgb.height, 157);
    // Eight entries, the first half of the EGA's sixteen; entry 6 is brown (170, 85, 0), not the
    // dark yellow (170, 170, 0) that the pattern of the others suggests.
    EXPECT_EQ(image.indexed->palette,
              (std::vector<PngColour>{{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
                                      {170, 85, 0}, {170, 170, 170}}));
    EXPECT_EQ(pixel(image.rgb, 0, 0), (PngColour{170, 170, 170}));
}

TEST(Pcx, FourPlanesWithPaddedLinesMatchAnotherDecoder) {
    imaging::SourceImage image = read(sample("rose.pcx"));
    ASSERT_EQ(image.rgb.width, 38);
    ASSERT_EQ(image.rgb.height, 48);
    EXPECT_EQ(image.indexed->palette.size(), 16u);
    EXPECT_EQ(pixel(image.rgb, 10, 10), (PngColour{168, 0, 0}));
    // The last column: 38 pixels at one bit a plane need 5 bytes with 2 bits spare, so padding
    // taken for pixels would upset it.
    EXPECT_EQ(pixel(image.rgb, 37, 40), (PngColour{252, 252, 252}));
}

// A header for an 8-bit, one-plane picture; the caller appends the data.
std::vector<uint8_t> header8(int width, int height, int bytesPerLine) {
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // The header holds the last column and row, not the size: a width of 3 is stored as 2. These
    // are 16-bit fields with the low byte first and only that byte is set, so width and height may
    // be at most 256 and `bytesPerLine` at most 255.
    h[8] = uint8_t(width - 1);
    h[10] = uint8_t(height - 1);
    h[65] = 1;
    h[66] = uint8_t(bytesPerLine);
    return h;
}

class PcxFile : public testing::Test {
protected:
    testsupport::ScratchFolder dir;
};

TEST_F(PcxFile, RunGoesOnAcrossOddLineEnds) {
    std::vector<uint8_t> bytes = header8(3, 2, 3);
    // Both top bits set mark a run, the low six bits give its length and the next byte its value.
    // At 3 bytes a line the run covers both lines, so a decoder that drops the rest of a run at a
    // line end would run out of data.
    bytes.push_back(0xC6);  // one run of six for both lines
    bytes.push_back(0x07);
    imaging::writeFileWhole(dir / "run.pcx", bytes);
    imaging::SourceImage image = read(dir / "run.pcx");
    EXPECT_EQ(image.indexed->indices, std::vector<uint8_t>(6, 7));
    // No palette at the end: grey by our decision.
    EXPECT_EQ(image.indexed->palette[7], (PngColour{7, 7, 7}));
}

TEST_F(PcxFile, DataEndingEarlyIsRefusedNamingTheFile) {
    std::vector<uint8_t> whole = bytesOf(sample("rose.pcx"));
    // Header alone, half the file, and all but the last byte. The last cut works because this file
    // ends in pixel data; with a palette at the end, it would shorten that instead.
    for (std::size_t keep : {std::size_t{128}, whole.size() / 2, whole.size() - 1}) {
        std::filesystem::path path = dir / "cut.pcx";
        imaging::writeFileWhole(path, std::span(whole).first(keep));
        try {
            read(path);
            FAIL() << "cut at " << keep << " was read";
        } catch (const imaging::FileError& e) {
            EXPECT_EQ(std::string(e.what()), path.string() + ": PCX pixel data ends before the picture is complete");
        }
    }
}

// The top row is all `colours - 1`, which at 8 bits is 255: a value with both top bits set, which
// has to be coded as a run even when it stands alone.
TEST_F(PcxFile, WrittenPicturesReadBackExactly) {
    for (int bits : {1, 2, 4, 8}) {
        imaging::PaletteImage image;
        image.width = 13;  // odd: the line is padded
        image.height = 5;
        image.bitDepth = bits;
        int colours = 1 << bits;
        // Red alone tells the entries apart; the blue product wraps, so entry 40 gets 280 - 256 =
        // 24.
        for (int i = 0; i < colours; ++i) image.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        // Long runs (past 63), single bytes of 0C0h and above, and changes.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.indices.push_back(uint8_t(y == 0 ? colours - 1 : (x * 5 + y) % colours));
        std::filesystem::path path = dir / ("out" + std::to_string(bits) + ".pcx");
        imaging::writePcx(path, image);
        imaging::SourceImage back = read(path);
        ASSERT_TRUE(back.indexed) << bits;
        EXPECT_EQ(back.indexed->indices, image.indices) << bits;
        EXPECT_EQ(back.indexed->palette.size(), 256u);
        // The file holds 256 entries at every depth, so only the first `colours` of them are
        // compared with what was written.
        EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), back.indexed->palette.begin())) << bits;
        std::vector<uint8_t> bytes = bytesOf(path);
        EXPECT_EQ(bytes[1], 5);
        EXPECT_EQ(bytes[3], 8);
        EXPECT_EQ(bytes[65], 1);
        // The 256-colour palette is the last 768 bytes, and its marker byte stands just before
        // them.
        EXPECT_EQ(bytes[bytes.size() - 769], 0x0C);
    }
}

TEST_F(PcxFile, WideRunsAreSplitAtSixtyThree) {
    // A run length has six bits, so 200 equal pixels need at least four runs: 63 + 63 + 63 + 11.
    // The value 0C1h itself looks like a run marker, so a confusion of value and length would show
    // too.
    imaging::PaletteImage image{200, 1, 8, std::vector<uint8_t>(200, 0xC1), {}};
    for (int i = 0; i < 256; ++i) image.palette.push_back({uint8_t(i), 0, 0});
    imaging::writePcx(dir / "wide.pcx", image);
    EXPECT_EQ(read(dir / "wide.pcx").indexed->indices, image.indices);
}

}  // namespace
