// The command's own pieces: the DOS tail, code page 437 text, JSON
// documents, PNG <-> picture, the CPU a run takes.
#include <gtest/gtest.h>

#include "jobs/command_error.h"
#include "dos/this_builds_viewer.h"
#include "jobs/dos_tail.h"
#include "jobs/json.h"
#include "imaging/code_page_437.h"
#include "jobs/picture_conversion.h"
#include "jobs/run_choice.h"
#include "selfshow_process.h"
#include "test_inputs.h"

namespace {

struct TailCase {
    std::vector<std::string> words;
    std::string tail;
};

class DosTail : public testing::TestWithParam<TailCase> {};

TEST_P(DosTail, JoinsWordsBehindOneLeadingSpace) {
    EXPECT_EQ(jobs::joinDosTail(GetParam().words), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Words, DosTail, testing::Values(
    TailCase{{}, ""},
    TailCase{{"/VGA"}, " /VGA"},
    TailCase{{"/W5", "/KEY", "/FAD"}, " /W5 /KEY /FAD"},
    TailCase{{"--machine", "cga", "-x"}, " --machine cga -x"},
    TailCase{{std::string(125, 'x')}, " " + std::string(125, 'x')}));

TEST(DosTail, LongerThan126CharactersIsRefused) {
    EXPECT_THROW(jobs::joinDosTail({std::string(126, 'x')}), jobs::CommandError);
    EXPECT_THROW(jobs::joinDosTail({std::string(62, 'x'), std::string(63, 'y')}), jobs::CommandError);
    EXPECT_NO_THROW(jobs::joinDosTail({std::string(62, 'x'), std::string(62, 'y')}));
}

// Every byte against glibc's own code page 437 (iconv), which keeps the
// control characters below 20h and 7Fh as they are.
class CodePage437 : public selfshow_test::CommandTest {};

TEST_F(CodePage437, EveryByteIsTheCharacterIconvGivesIt) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    selfshow_test::writeText(at("bytes"), bytes);
    std::string command = "iconv -f CP437 -t UTF-8 " + selfshow_test::shellQuoted(at("bytes")) + " > " +
                          selfshow_test::shellQuoted(at("utf8"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string expected = selfshow_test::fileText(path("utf8"));
    EXPECT_EQ(pc::utf8FromCodePage437(bytes), expected);
}

TEST(CodePage437Text, KnownCharactersAndLineEnds) {
    // The box corner, accents, shading, Greek and the no-break space, and
    // CR LF as line ends: written out by hand as UTF-8.
    EXPECT_EQ(pc::utf8FromCodePage437("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
    EXPECT_EQ(pc::utf8FromCodePage437("caf\x82 \x81" "ber \x8E"), "caf\u00E9 \u00FCber \u00C4");
    EXPECT_EQ(pc::utf8FromCodePage437("\xB0\xB1\xB2\xDB"), "\u2591\u2592\u2593\u2588");
    EXPECT_EQ(pc::utf8FromCodePage437("\xE0\xE1\xE3\xFF"), "\u03B1\u00DF\u03C0\u00A0");
    EXPECT_EQ(pc::utf8FromCodePage437("\x9C\xAB\xF8"), "\u00A3\u00BD\u00B0");
    EXPECT_EQ(pc::utf8FromCodePage437(std::string("a\r\n\x00\x7F", 5)), std::string("a\r\n\x00\x7F", 5));
}

TEST(JsonDocument, KeepsTheMemberOrderAndReplacesBytesThatAreNotUtf8) {
    jobs::Json json;
    json["zeta"] = 1;
    json["alpha"] = jobs::Json::object();
    json["alpha"]["name"] = "pic\xFF.exe";
    json["keys"] = std::vector<std::string>{"x", "Enter"};
    EXPECT_EQ(jobs::jsonDocument(json),
               "{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"name\": \"pic\xEF\xBF\xBD.exe\"\n  },\n"
               "  \"keys\": [\n    \"x\",\n    \"Enter\"\n  ]\n}\n");
}

TEST(PictureConversion, PngIndicesAndPaletteBecomeThePicture) {
    imaging::PaletteImage png = selfshow_test::palettePng(13, 4, 4, 11);
    picturefile::IndexedImage picture = jobs::pictureFromPng(png, 4, "in.png");
    EXPECT_EQ(picture.bitsPerPixel, 4);
    EXPECT_EQ(picture.pixels, png.indices);
    EXPECT_EQ(picture.palette[10], (picturefile::Rgb{png.palette[10].red, png.palette[10].green, png.palette[10].blue}));
    EXPECT_EQ(picture.palette[11], picturefile::Rgb{});  // beyond the PNG's palette
}

TEST(PictureConversion, AnIndexBeyondTheDepthIsNamed) {
    imaging::PaletteImage png = selfshow_test::palettePng(60, 4, 8, 40);
    EXPECT_NO_THROW(jobs::pictureFromPng(png, 8, "in.png"));
    try {
        jobs::pictureFromPng(png, 4, "in.png");
        FAIL() << "no error";
    } catch (const jobs::CommandError& e) {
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
    imaging::PaletteImage png = jobs::pngFromPicture(picture);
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

// Auto runs natively only a file that carries this build's viewer (another
// writer's viewer of the same size does not); an explicit CPU is taken as
// it is. Only this build's viewer has a known place for its display type.
struct ChoiceCase {
    const char* name;
    bool ours;
    jobs::CpuChoice choice;
    pc::Cpu cpu;
};

class RunChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(RunChoice, TakesTheCpuAndKnowsTheDisplayTypeOnlyOfThisBuildsViewer) {
    const ChoiceCase& c = GetParam();
    std::span<const uint8_t> viewer = dos::thisBuildsViewerImage();
    picturefile::IndexedImage image;
    image.width = image.height = 4;
    image.bitsPerPixel = 8;
    image.pixels.assign(16, 1);
    std::vector<uint8_t> file = c.ours ? picturefile::writePictureFile(image, picturefile::Compression::raw, viewer)
                                       : selfshow_test::foreignPictureFile(viewer.size(), 8);
    pc::RunOptions options;
    options.machine = "ega";
    pc::RunOptions chosen = jobs::chooseCpu(options, c.choice, file);
    EXPECT_EQ(chosen.cpu, c.cpu);
    EXPECT_EQ(chosen.machine, "ega");
    if (c.ours) {
        EXPECT_EQ(chosen.displayTypeAt, dos::thisBuildsDisplayTypeOffset());
    } else {
        EXPECT_FALSE(chosen.displayTypeAt.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RunChoice, testing::Values(
    ChoiceCase{"OursAuto", true, jobs::CpuChoice::Auto, pc::Cpu::Native},
    ChoiceCase{"OursX86", true, jobs::CpuChoice::X86, pc::Cpu::X86},
    ChoiceCase{"ForeignAuto", false, jobs::CpuChoice::Auto, pc::Cpu::X86},
    ChoiceCase{"ForeignNative", false, jobs::CpuChoice::Native, pc::Cpu::Native}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
