// Pictures written and read back, over depths, codings, sizes and viewer
// image sizes, with the file layout checked on the way.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "picturefile/decoder.h"
#include "picturefile/line_packing.h"
#include "picturefile/reader.h"
#include "picturefile/writer.h"
#include "support/pattern_image.h"
#include "test_pictures.h"

using namespace picturefile;
using testsupport::patternImage;
using testing_pictures::viewerImageOf;

namespace {

struct Size {
    int width, height;
};

using RoundTripCase = std::tuple<int, Compression, Size, std::size_t>;

class RoundTrip : public testing::TestWithParam<RoundTripCase> {
protected:
    int bits() const { return std::get<0>(GetParam()); }
    Compression compression() const { return std::get<1>(GetParam()); }
    Size size() const { return std::get<2>(GetParam()); }
    std::size_t viewerSize() const { return std::get<3>(GetParam()); }
};

TEST_P(RoundTrip, ReaderFindsThePictureBack) {
    IndexedImage image = patternImage(size().width, size().height, bits());
    std::vector<uint8_t> viewer = viewerImageOf(viewerSize());
    std::vector<uint8_t> file = writePictureFile(image, compression(), viewer);

    PictureFile read = readPictureFile(file);
    DecodedPicture decoded = decodePicture(read);
    EXPECT_EQ(decoded.image.width, image.width);
    EXPECT_EQ(decoded.image.height, image.height);
    EXPECT_EQ(decoded.image.bitsPerPixel, bits());
    EXPECT_EQ(decoded.image.pixels, image.pixels);
    EXPECT_EQ(decoded.image.palette, image.palette);
    EXPECT_EQ(decoded.extent.bytesMissing, 0u);
    EXPECT_EQ(decoded.extent.bytesUsed, read.pixelData().size()) << "the pixel data ends at the file's end";
}

TEST_P(RoundTrip, FileFollowsTheLayoutRules) {
    IndexedImage image = patternImage(size().width, size().height, bits());
    std::vector<uint8_t> viewer = viewerImageOf(viewerSize());
    std::vector<uint8_t> file = writePictureFile(image, compression(), viewer);
    PictureFile read = readPictureFile(file);

    // MZ header
    EXPECT_EQ(read.mz.describedFileSize(), file.size());
    EXPECT_EQ(read.mz.bytesInLastPage, file.size() % 512);
    EXPECT_EQ(read.mz.pages, (file.size() + 511) / 512);
    EXPECT_EQ(read.mz.relocations, 0);
    EXPECT_EQ(read.mz.headerParagraphs, 4);
    EXPECT_EQ(read.mz.minExtraParagraphs, 0);
    EXPECT_EQ(read.mz.maxExtraParagraphs, 0xFFFF);
    EXPECT_EQ(read.mz.stackSegment, viewerSize() / 16);
    EXPECT_EQ(read.mz.stackPointer, 0x200);
    EXPECT_EQ(read.mz.instructionPointer, 0);
    EXPECT_EQ(read.mz.codeSegment, 0);
    EXPECT_EQ(read.mz.relocationTableOffset, 0x40);

    // Load image: the viewer as given outside the header and palette, then
    // the zero stack area, then the pixel data.
    ASSERT_EQ(read.pixelDataStart, viewerSize() + 512);
    for (std::size_t i = 0; i < viewerSize(); ++i) {
        if (i < PictureHeaderOffset || i >= PictureAreaEnd) {
            ASSERT_EQ(read.image[i], viewer[i]) << "image offset " << i;
        }
    }
    for (std::size_t i = viewerSize(); i < read.pixelDataStart; ++i) ASSERT_EQ(read.image[i], 0) << "stack at " << i;

    // Picture header
    const PictureHeader& h = read.header;
    EXPECT_EQ(h.headerLong, read.image.size());
    EXPECT_EQ(h.headerWord, 0);
    EXPECT_EQ(h.dataOffset, read.pixelDataStart);
    EXPECT_EQ(h.width, image.width);
    EXPECT_EQ(h.height, image.height);
    EXPECT_EQ(h.bitsPerPixel, bits());
    EXPECT_EQ(h.bytesPerLine, bits() == 8 ? image.width : (image.width + 7) / 8);
    EXPECT_EQ(h.compression, compression() == Compression::runLength ? 2 : 1);
    EXPECT_EQ(textUpToZero(h.creatorTag), "selfshow " SELFSHOW_VERSION);
    EXPECT_EQ(h.reserved, (std::array<uint8_t, 8>{}));
    if (compression() == Compression::raw) {
        EXPECT_EQ(read.pixelData().size(), lineLayoutOf(h).lineBytes() * image.height);
    }
}

std::string caseName(const testing::TestParamInfo<RoundTripCase>& info) {
    auto [bits, compression, size, viewer] = info.param;
    return std::to_string(bits) + "bit_" + (compression == Compression::raw ? "raw_" : "rle_") +
           std::to_string(size.width) + "x" + std::to_string(size.height) + "_viewer" + std::to_string(viewer);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RoundTrip,
    testing::Combine(testing::Values(1, 2, 3, 4, 8),
                     testing::Values(Compression::raw, Compression::runLength),
                     testing::Values(Size{17, 3}, Size{641, 5}, Size{640, 2}, Size{1, 1}, Size{300, 70}),
                     // the smallest viewer image that holds header and
                     // palette, one of the size of a real build, and one of
                     // 4096 + 13 bytes rounded up to a paragraph
                     testing::Values(std::size_t{0x340}, std::size_t{10080}, std::size_t{4112})),
    caseName);

TEST(Writer, RefusesWhatNoPictureFileCanHold) {
    std::vector<uint8_t> viewer = viewerImageOf(1024);
    IndexedImage image = patternImage(8, 2, 4);
    image.pixels[3] = 16;
    EXPECT_THROW(writePictureFile(image, Compression::raw, viewer), std::invalid_argument);
    EXPECT_THROW(writePictureFile(patternImage(8, 2, 5), Compression::raw, viewer), std::invalid_argument);
    EXPECT_THROW(writePictureFile(patternImage(32768, 1, 8), Compression::raw, viewer), std::invalid_argument);
    EXPECT_THROW(writePictureFile(patternImage(8, 2, 4), Compression::raw, viewerImageOf(1000)),
                 std::invalid_argument);
    EXPECT_THROW(writePictureFile(patternImage(8, 2, 4), Compression::raw, viewerImageOf(0x330)),
                 std::invalid_argument);
}

}  // namespace
