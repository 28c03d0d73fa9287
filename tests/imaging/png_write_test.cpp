// A PNG written from indices into a palette: the file writeRgbPng makes of
// the same colours, byte for byte, with each pixel's colour read back as it
// went in; and an index the palette does not hold is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/png.h"
#include "support/scratch_folder.h"

namespace {

std::vector<char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct IndexedCase {
    const char* name;
    int width, height;
    // Colours as 0xRRGGBB.
    std::vector<uint32_t> palette;
    int used;  // the indices run over 0 .. used - 1
    // The depth expected in the file, which follows from the colours the pixels use and not from
    // the palette's length: 5 used out of 256 need 4 bits, since 2 bits hold only four.
    int bitDepth;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const IndexedCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> distinctColours(int count) {
    std::vector<uint32_t> colours;
    // Blue steps by 7 (odd), so no two of 256 are alike.
    for (int i = 0; i < count; ++i) colours.push_back((static_cast<uint32_t>(i) * 0x010307 + 0x102030) & 0xFFFFFF);
    return colours;
}

// Sixteen entries, 3 and 9 alike and 12 the same as 0: twelve colours.
std::vector<uint32_t> sixteenWithRepeats() {
    std::vector<uint32_t> colours = distinctColours(16);
    colours[9] = colours[3];
    colours[12] = colours[0];
    return colours;
}

class IndexedPng : public testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedPng, IsTheFileOfItsColoursAndReadsBackAsThem) {
    const IndexedCase& c = GetParam();
    testsupport::ScratchFolder dir;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> pixels;
    for (int i = 0; i < c.width * c.height; ++i) {
        // The row number shifts each line against the one above. At 40 wide with 16 used, the
        // second row starts at (280 + 1) % 16 = 9, so a line written in the wrong place changes
        // the picture.
        auto index = static_cast<uint8_t>((i * 7 + i / c.width) % c.used);
        indices.push_back(index);
        pixels.push_back(c.palette[index]);
    }
    imaging::writeIndexedPng(dir / "indexed.png", c.width, c.height, indices, c.palette);
    imaging::writeRgbPng(dir / "rgb.png", c.width, c.height, pixels);
    // Equal bytes mean that palette order, repeats and unused entries leave no trace in the file.
    // The pixels are therefore checked below by colour, as the index read back may differ from the
    // one written.
    EXPECT_EQ(bytesOf(dir / "indexed.png"), bytesOf(dir / "rgb.png"));

    imaging::PaletteImage back = imaging::readPalettePng(dir / "indexed.png");
    EXPECT_EQ(back.bitDepth, c.bitDepth);
    ASSERT_EQ(back.indices.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        // `at` throws on an index outside the palette that was read, so a bad file fails the test
        // instead of reading past the end.
        imaging::PngColour colour = back.palette.at(back.indices[i]);
        ASSERT_EQ(static_cast<uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue), pixels[i]) << "pixel " << i;
    }
}

// Odd widths test the end of a line: 13 pixels at 2 bits are 26 bits, so 6 bits of the fourth byte
// are padding, and 7 pixels at 4 bits end in half a byte. The names become part of the test names,
// so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Palettes, IndexedPng,
    testing::Values(IndexedCase{"BlackAndLit", 64, 8, {0x000000, 0xAAAAAA}, 2, 1},
                    IndexedCase{"RepeatedEntriesShareAPlace", 40, 30, sixteenWithRepeats(), 16, 4},
                    IndexedCase{"ADacOfWhichFewAreShown", 40, 30, distinctColours(256), 5, 4},
                    IndexedCase{"AWholeDac", 64, 64, distinctColours(256), 256, 8},
                    IndexedCase{"ALastBytePadded", 13, 5, distinctColours(16), 3, 2},
                    IndexedCase{"ALastHalfByte", 7, 3, distinctColours(16), 16, 4}),
    [](const testing::TestParamInfo<IndexedCase>& tested) { return std::string(tested.param.name); });

TEST(IndexedPngRefusal, AnIndexPastThePaletteNamesTheFileAndWritesNothing) {
    testsupport::ScratchFolder dir;
    // Four colours allow indices 0 to 3. The 4 comes fifth, after valid pixels, so a check of the
    // first pixels alone would miss it.
    std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 0};
    try {
        imaging::writeIndexedPng(dir / "shot.png", 3, 2, indices, distinctColours(4));
        FAIL() << "written";
    } catch (const imaging::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("shot.png"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("index 4"), std::string::npos) << e.what();
    }
    // The refusal must leave no partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

}  // namespace
