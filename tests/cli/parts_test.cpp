// The command's own pieces: the DOS tail, JSON strings, PNG <-> picture.
#include <gtest/gtest.h>

#include "command_error.h"
#include "dos_tail.h"
#include "json.h"
#include "picture_conversion.h"
#include "test_inputs.h"

namespace {

struct TailCase {
    std::vector<std::string> words;
    std::string tail;
};

class DosTail : public testing::TestWithParam<TailCase> {};

TEST_P(DosTail, JoinsWordsBehindOneLeadingSpace) {
    EXPECT_EQ(cli::joinDosTail(GetParam().words), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Words, DosTail, testing::Values(
    TailCase{{}, ""},
    TailCase{{"/VGA"}, " /VGA"},
    TailCase{{"/W5", "/KEY", "/FAD"}, " /W5 /KEY /FAD"},
    TailCase{{"--machine", "cga", "-x"}, " --machine cga -x"},
    TailCase{{std::string(125, 'x')}, " " + std::string(125, 'x')}));

TEST(DosTail, LongerThan126CharactersIsRefused) {
    EXPECT_THROW(cli::joinDosTail({std::string(126, 'x')}), cli::CommandError);
    EXPECT_THROW(cli::joinDosTail({std::string(62, 'x'), std::string(63, 'y')}), cli::CommandError);
    EXPECT_NO_THROW(cli::joinDosTail({std::string(62, 'x'), std::string(62, 'y')}));
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsEveryByte) {
    EXPECT_EQ(cli::jsonString("plain"), "\"plain\"");
    EXPECT_EQ(cli::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(cli::jsonString("line\r\n"), "\"line\\r\\n\"");
    EXPECT_EQ(cli::jsonString(std::string("\x00\x1b", 2)), "\"\\u0000\\u001b\"");
    EXPECT_EQ(cli::jsonString("\x7f\xb0\xff"), "\"\\u007f\\u00b0\\u00ff\"");
}

TEST(JsonWriter, NestsObjectsWithCommasBetweenMembers) {
    cli::JsonWriter json;
    json.beginObject().integer("a", -3).beginObject("b").endObject().beginObject("c").boolean("d", false).null("e");
    json.endObject().real("f", 0.5).endObject();
    EXPECT_EQ(json.str(), "{\n  \"a\": -3,\n  \"b\": {},\n  \"c\": {\n    \"d\": false,\n    \"e\": null\n  },\n"
                          "  \"f\": 0.5\n}\n");
}

TEST(PictureConversion, PngIndicesAndPaletteBecomeThePicture) {
    imaging::PaletteImage png = selfshow_test::palettePng(13, 4, 4, 11);
    picturefile::IndexedImage picture = cli::pictureFromPng(png, 4, "in.png");
    EXPECT_EQ(picture.bitsPerPixel, 4);
    EXPECT_EQ(picture.pixels, png.indices);
    EXPECT_EQ(picture.palette[10], (picturefile::Rgb{png.palette[10].red, png.palette[10].green, png.palette[10].blue}));
    EXPECT_EQ(picture.palette[11], picturefile::Rgb{});  // beyond the PNG's palette
}

TEST(PictureConversion, AnIndexBeyondTheDepthIsNamed) {
    imaging::PaletteImage png = selfshow_test::palettePng(60, 4, 8, 40);
    EXPECT_NO_THROW(cli::pictureFromPng(png, 8, "in.png"));
    try {
        cli::pictureFromPng(png, 4, "in.png");
        FAIL() << "no error";
    } catch (const cli::CommandError& e) {
        EXPECT_STREQ(e.what(), "in.png: colour 16 at (48, 0) does not fit in 4 bits per pixel; choose more --bits");
    }
}

struct PaletteCase {
    int bits;
    int pngDepth;
    std::size_t colours;
};

class PngOfPicture : public testing::TestWithParam<PaletteCase> {};

TEST_P(PngOfPicture, HasTheColoursThatTheDepthUses) {
    picturefile::IndexedImage picture;
    picture.width = 2;
    picture.height = 1;
    picture.bitsPerPixel = GetParam().bits;
    picture.pixels = {0, 1};
    for (int i = 0; i < 256; ++i) picture.palette[i] = {static_cast<uint8_t>(i), 7, 9};
    imaging::PaletteImage png = cli::pngFromPicture(picture);
    EXPECT_EQ(png.bitDepth, GetParam().pngDepth);
    ASSERT_EQ(png.palette.size(), GetParam().colours);
    if (GetParam().bits == 1) {
        EXPECT_EQ(png.palette[0], (imaging::PngColour{0, 0, 0}));
        EXPECT_EQ(png.palette[1], (imaging::PngColour{255, 255, 255}));
    } else {
        EXPECT_EQ(png.palette.back(), (imaging::PngColour{static_cast<uint8_t>(GetParam().colours - 1), 7, 9}));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PngOfPicture, testing::Values(
    PaletteCase{1, 1, 2}, PaletteCase{2, 2, 4}, PaletteCase{3, 4, 8}, PaletteCase{4, 4, 16}, PaletteCase{8, 8, 256}));

}  // namespace
