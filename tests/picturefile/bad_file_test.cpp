// Files that DOS would not load, and pictures the format does not provide
// for: each a FormatError that names the problem.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/little_endian.h"
#include "picturefile/decoder.h"
#include "picturefile/format_error.h"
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

std::vector<uint8_t> goodFile() {
    return writePictureFile(patternImage(40, 10, 8), Compression::raw, viewerImageOf(1024));
}

std::string readError(const std::vector<uint8_t>& file) {
    try {
        readPictureFile(file);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

std::string decodeError(const std::vector<uint8_t>& file) {
    PictureFile read = readPictureFile(file);  // the header can still be shown
    try {
        decodePicture(read);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(BadFile, NotAnExecutable) {
    EXPECT_NE(readError({'P', 'K', 3, 4, 0, 0}).find("\"MZ\""), std::string::npos);
    EXPECT_NE(readError({}).find("\"MZ\""), std::string::npos);
    std::vector<uint8_t> file = goodFile();
    file[0] = 'M';
    file[1] = 'X';
    EXPECT_NE(readError(file).find("\"MZ\""), std::string::npos);
}

// DOS loads a program whose signature is "ZM" as well.
TEST(BadFile, ReversedSignatureIsStillAnExecutable) {
    std::vector<uint8_t> file = goodFile();
    file[0] = 'Z';
    file[1] = 'M';
    EXPECT_EQ(picturefile::readPictureFile(file).header.width,
              picturefile::readPictureFile(goodFile()).header.width);
}

TEST(BadFile, TruncatedAnywhere) {
    const std::vector<uint8_t> file = goodFile();
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{27}, std::size_t{28}, std::size_t{63},
                            std::size_t{64}, std::size_t{64 + 0x336}, std::size_t{64 + 1024 + 512},
                            file.size() - 1}) {
        std::vector<uint8_t> cutFile(file.begin(), file.begin() + cut);
        std::string error = readError(cutFile);
        const char* expected = cut < 2 ? "\"MZ\"" : cut < 28 ? "truncated MZ header" : "file is truncated";
        EXPECT_NE(error.find(expected), std::string::npos) << "cut at " << cut << ": " << error;
        if (cut >= 28) {
            EXPECT_NE(error.find(std::to_string(file.size())), std::string::npos)
                << "names the size the header describes: " << error;
        }
    }
}

struct HeaderCase {
    const char* name;
    std::size_t fileOffset;
    uint16_t value;
    const char* expected;
};

class BadMzHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(BadMzHeader, IsRefused) {
    std::vector<uint8_t> file = goodFile();
    base::writeWord(file, GetParam().fileOffset, GetParam().value);
    std::string error = readError(file);
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Fields, BadMzHeader, testing::Values(
    HeaderCase{"HeaderBeyondTheFile", 0x08, 0x1000, "larger than the described file"},
    HeaderCase{"HeaderTooSmall", 0x08, 1, "header size of 1 paragraphs is too small"},
    HeaderCase{"LastPageTooLong", 0x02, 600, "bytes in the last page is 600"},
    HeaderCase{"MorePagesThanTheFile", 0x04, 200, "file is truncated"},
    HeaderCase{"NoPages", 0x04, 0, "larger than the described file"},
    HeaderCase{"ImageTooShortForThePalette", 0x04, 1, "too short for the picture header and palette"}
), [](const auto& tested) { return std::string(tested.param.name); });

struct PictureCase {
    const char* name;
    int bits;
    std::size_t imageOffset;
    uint16_t value;
    const char* expected;
};

class UndecodablePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(UndecodablePicture, IsRefusedByTheDecoderOnly) {
    const PictureCase& c = GetParam();
    std::vector<uint8_t> file = writePictureFile(patternImage(16, 4, c.bits), Compression::raw, viewerImageOf(1024));
    patchImageWord(file, c.imageOffset, c.value);
    std::string error = decodeError(file);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
}

constexpr std::size_t Width = 0x0B, Height = 0x0D, BytesPerLine = 0x0F, Bits = 0x11;

INSTANTIATE_TEST_SUITE_P(Fields, UndecodablePicture, testing::Values(
    PictureCase{"Bits0", 8, Bits, 0, "bits per pixel 0 is not one of 1, 2, 3, 4, 8"},
    PictureCase{"Bits5", 8, Bits, 5, "bits per pixel 5"},
    PictureCase{"Bits7", 8, Bits, 7, "bits per pixel 7"},
    PictureCase{"Bits16", 8, Bits, 16, "bits per pixel 16"},
    PictureCase{"BitsMinus1", 8, Bits, 0xFFFF, "bits per pixel 65535"},
    PictureCase{"Width0", 4, Width, 0, "width 0 is outside 1 to 32767"},
    PictureCase{"Width32768", 8, Width, 32768, "width 32768"},
    PictureCase{"Height0", 1, Height, 0, "height 0"},
    PictureCase{"HeightFFFFh", 4, Height, 0xFFFF, "height 65535"},
    PictureCase{"EightBitBytesPerLine0", 8, BytesPerLine, 0, "bytes per line 0"},
    PictureCase{"OneBitBytesPerLine32768", 1, BytesPerLine, 32768, "bytes per line 32768"}
), [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

namespace {

// Damaged files never make the reader or decoder read outside the file:
// each gives a picture or a FormatError.
TEST(BadFile, DamagedFilesGiveAPictureOrAFormatError) {
    std::mt19937 random(11);
    const std::vector<uint8_t> original =
        writePictureFile(patternImage(45, 12, 4), Compression::runLength, viewerImageOf(1024));
    int pictures = 0, errors = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint8_t> file = original;
        for (int n = 0; n < 8; ++n) file[random() % file.size()] = static_cast<uint8_t>(random());
        patchImageWord(file, 0x0B, 45);  // the size stays, to keep the pictures small
        patchImageWord(file, 0x0D, 12);
        patchImageWord(file, 0x11, static_cast<uint16_t>(random() % 10));  // bits per pixel
        patchImageWord(file, 0x13, static_cast<uint16_t>(1 + random() % 2));
        file.resize(file.size() - random() % 200);
        if (random() % 4 != 0)  // mostly a file cut short whose header says so
            mz::storeMzHeader(mzHeaderFor(static_cast<uint32_t>(file.size()), 1024 / 16),
                          std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
        try {
            DecodedPicture decoded = decodePicture(readPictureFile(file));
            EXPECT_EQ(decoded.image.pixels.size(), std::size_t{45} * 12);
            ++pictures;
        } catch (const FormatError&) {
            ++errors;
        }
    }
    EXPECT_GT(pictures, 100);
    EXPECT_GT(errors, 100);
}

}  // namespace
