// Where the bytes of a picture go, and which header fields the layout
// depends on.
#include <gtest/gtest.h>

#include "picturefile/decoder.h"
#include "mz/mz_header.h"
#include "picturefile/reader.h"
#include "picturefile/writer.h"
#include "support/pattern_image.h"
#include "test_pictures.h"

using namespace picturefile;
using testing_pictures::patchImageWord;
using testsupport::patternImage;
using testing_pictures::viewerImageOf;

namespace {

constexpr std::size_t WidthAt = 0x0B, BytesPerLineAt = 0x0F, DataOffsetAt = 0x09;

IndexedImage blankImage(int width, int height, int bits) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bits;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return image;
}

TEST(Layout, FourBitLineIsFourPlaneRowsInMaskOrder) {
    IndexedImage image = blankImage(640, 1, 4);
    image.at(0, 0) = 0b0101;
    image.at(1, 0) = 0b1000;
    image.at(639, 0) = 0b0010;
    std::vector<uint8_t> data = encodePixelData(image, Compression::raw);
    ASSERT_EQ(data.size(), 320u);
    EXPECT_EQ(data[0], 0x80);        // plane 0 (mask 1)
    EXPECT_EQ(data[80], 0x00);       // plane 1 (mask 2)
    EXPECT_EQ(data[80 + 79], 0x01);  // pixel 639, bit 1
    EXPECT_EQ(data[160], 0x80);      // plane 2 (mask 4)
    EXPECT_EQ(data[240], 0x40);      // plane 3 (mask 8): pixel 1
}

TEST(Layout, PlaneRowsOfOddWidthsRoundUp) {
    EXPECT_EQ(encodePixelData(blankImage(641, 1, 4), Compression::raw).size(), 4u * 81);
    EXPECT_EQ(encodePixelData(blankImage(641, 1, 3), Compression::raw).size(), 3u * 81);
    EXPECT_EQ(encodePixelData(blankImage(9, 1, 2), Compression::raw).size(), 2u * 2);
}

TEST(Layout, OneBitHasTheLeftmostPixelInTheTopBit) {
    IndexedImage image = blankImage(9, 1, 1);
    image.at(0, 0) = 1;
    image.at(7, 0) = 1;
    image.at(8, 0) = 1;
    EXPECT_EQ(encodePixelData(image, Compression::raw), (std::vector<uint8_t>{0x81, 0x80}));
}

TEST(Layout, RunLengthCodesEachPlaneRowByItself) {
    // All pixels 15: each plane row is 10 bytes of FFh, so one run each,
    // never one run over the whole line.
    IndexedImage image = blankImage(80, 1, 4);
    std::fill(image.pixels.begin(), image.pixels.end(), 15);
    std::vector<uint8_t> expected;
    for (int k = 0; k < 4; ++k) expected.insert(expected.end(), {0xCA, 0xFF});
    EXPECT_EQ(encodePixelData(image, Compression::runLength), expected);
}

// A file written from `image`, with one header word changed afterwards.
DecodedPicture decodeWithPatch(const IndexedImage& image, std::size_t at, uint16_t value,
                               Compression compression = Compression::raw) {
    std::vector<uint8_t> file = writePictureFile(image, compression, viewerImageOf(1024));
    patchImageWord(file, at, value);
    return decodePicture(readPictureFile(file));
}

TEST(Layout, EightBitLinesTakeBytesPerLineWhateverTheWidth) {
    IndexedImage wide = patternImage(642, 3, 8);
    DecodedPicture narrow = decodeWithPatch(wide, WidthAt, 640);
    ASSERT_EQ(narrow.image.width, 640);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(narrow.image.at(x, y), wide.at(x, y)) << x << "," << y;
}

TEST(Layout, PixelsBeyondAShortEightBitLineAreZero) {
    IndexedImage image = patternImage(8, 2, 8);
    std::fill(image.pixels.begin(), image.pixels.end(), 9);
    DecodedPicture wider = decodeWithPatch(image, WidthAt, 10);
    ASSERT_EQ(wider.image.width, 10);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(wider.image.at(x, y), 9);
        EXPECT_EQ(wider.image.at(8, y), 0);
        EXPECT_EQ(wider.image.at(9, y), 0);
    }
}

TEST(Layout, PlanarPicturesIgnoreBytesPerLine) {
    for (int bits : {2, 3, 4}) {
        IndexedImage image = patternImage(37, 4, bits);
        for (auto compression : {Compression::raw, Compression::runLength})
            for (uint16_t bytesPerLine : std::initializer_list<uint16_t>{0, 1, 642, 0xFFFF})
                EXPECT_EQ(decodeWithPatch(image, BytesPerLineAt, bytesPerLine, compression).image.pixels,
                          image.pixels)
                    << bits << " bits, bytes per line " << bytesPerLine;
    }
}

TEST(Layout, StoredDataOffsetIsNeverRead) {
    IndexedImage image = patternImage(33, 5, 8);
    EXPECT_EQ(decodeWithPatch(image, DataOffsetAt, 0x0000).image.pixels, image.pixels);
    EXPECT_EQ(decodeWithPatch(image, DataOffsetAt, 0x1234).image.pixels, image.pixels);
}

TEST(Layout, PixelDataStartsBehindTheStackThatTheMzHeaderNames) {
    // Another writer's layout: the viewer image is 4112 bytes, not ours.
    IndexedImage image = patternImage(20, 4, 8);
    std::vector<uint8_t> file = writePictureFile(image, Compression::raw, viewerImageOf(4112));
    PictureFile read = readPictureFile(file);
    EXPECT_EQ(read.pixelDataStart, 4112u + 512);
    EXPECT_EQ(read.pixelData().size(), 80u);
}

TEST(Layout, BytesBehindTheMzSizeAreNotPixelData) {
    IndexedImage image = patternImage(16, 4, 4);
    std::vector<uint8_t> file = writePictureFile(image, Compression::runLength, viewerImageOf(1024));
    std::size_t pixelBytes = readPictureFile(file).pixelData().size();
    file.insert(file.end(), 700, 0xC5);
    PictureFile read = readPictureFile(file);
    EXPECT_EQ(read.pixelData().size(), pixelBytes);
    EXPECT_EQ(decodePicture(read).image.pixels, image.pixels);
}

TEST(Layout, PixelDataEndingEarlyGivesColourZeroAndIsCounted) {
    IndexedImage image = patternImage(10, 4, 8);
    std::fill(image.pixels.begin(), image.pixels.end(), 7);
    std::vector<uint8_t> file = writePictureFile(image, Compression::raw, viewerImageOf(1024));
    file.resize(file.size() - 15);  // the last line and a half
    mz::MzHeader mz = mzHeaderFor(static_cast<uint32_t>(file.size()), 1024 / 16);
    mz::storeMzHeader(mz, std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    DecodedPicture decoded = decodePicture(readPictureFile(file));
    EXPECT_EQ(decoded.extent.bytesMissing, 15u);
    EXPECT_EQ(decoded.image.at(4, 2), 7);
    EXPECT_EQ(decoded.image.at(5, 2), 0);
    EXPECT_EQ(decoded.image.at(9, 3), 0);
}

}  // namespace

namespace {

TEST(Layout, MeasuringFindsWhereTheCodedLinesEnd) {
    IndexedImage image = patternImage(50, 9, 4);
    std::vector<uint8_t> file = writePictureFile(image, Compression::runLength, viewerImageOf(1024));
    std::size_t coded = readPictureFile(file).pixelData().size();
    file.insert(file.end(), 100, 0x41);  // behind the coded lines, inside the image
    mz::storeMzHeader(mzHeaderFor(static_cast<uint32_t>(file.size()), 1024 / 16),
                  std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    PictureFile read = readPictureFile(file);
    PixelDataExtent extent = measurePixelData(read);
    EXPECT_EQ(extent.bytesUsed, coded);
    EXPECT_EQ(extent.bytesMissing, 0u);
    EXPECT_EQ(decodePicture(read).extent.bytesUsed, coded);
}

TEST(Layout, MeasuringAHugeHeaderOverLittleDataCountsWhatIsMissing) {
    std::vector<uint8_t> file = writePictureFile(patternImage(20, 2, 8), Compression::raw, viewerImageOf(1024));
    patchImageWord(file, 0x0D, 32767);          // height
    patchImageWord(file, BytesPerLineAt, 1000);
    PixelDataExtent extent = measurePixelData(readPictureFile(file));
    EXPECT_EQ(extent.bytesUsed, 40u);
    EXPECT_EQ(extent.bytesMissing, 32767u * 1000 - 40);
}

}  // namespace
