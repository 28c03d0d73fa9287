// `make`, `info`, `extract`, `--version` and `--help`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <tuple>

#include "base/little_endian.h"
#include "dos/viewer_image.h"
#include "selfshow_process.h"
#include "support/pattern_image.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

// PNG depth, --bits (0: none), --rle, palette size
using MakeCase = std::tuple<int, int, bool, int>;

class MakeThenExtract : public CommandTest, public testing::WithParamInterface<MakeCase> {};

TEST_P(MakeThenExtract, GivesThePngsPictureBack) {
    auto [pngDepth, bits, runLength, colours] = GetParam();
    int depth = bits ? bits : pngDepth;
    imaging::PaletteImage png = selfshow_test::palettePng(641, 7, pngDepth, colours);
    // A 1-bit screen shows black and white: only those at 0 and 1 are kept.
    if (depth == 1) png.palette = {{0, 0, 0}, {255, 255, 255}};
    imaging::writePalettePng(at("in.png"), png);
    std::vector<std::string> make = {"make", at("in.png"), "--no-resize", "--gravity", "northwest", "-o", at("pic.exe")};
    make.insert(make.end(), {"--bits", std::to_string(depth)});
    if (runLength) make.push_back("--rle");
    selfshow_test::Outcome made = selfshow(make);
    ASSERT_EQ(made.status, 0) << made.err;

    selfshow_test::Outcome extracted = selfshow({"extract", at("pic.exe"), "-o", at("out.png")});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    imaging::PaletteImage back = imaging::readPalettePng(at("out.png"));
    EXPECT_EQ(back.width, 641);
    EXPECT_EQ(back.height, 7);
    if (depth == 1) {
        EXPECT_EQ(back.indices, png.indices);
        EXPECT_EQ(back.palette, (std::vector<imaging::PngColour>{{0, 0, 0}, {255, 255, 255}}));
        return;
    }
    // The screen shows entry 0 around the picture: where a free entry lets
    // it, the background (black) is swapped in there, and every pixel keeps its colour.
    ASSERT_EQ(back.palette.size(), std::size_t{1} << depth);
    ASSERT_EQ(back.indices.size(), png.indices.size());
    for (std::size_t i = 0; i < png.indices.size(); ++i)
        ASSERT_EQ(back.palette[back.indices[i]], png.palette[png.indices[i]]) << "pixel " << i;
    bool free = colours < (1 << depth) || 641 / 3 + 7 < colours;  // indexes 0 to 219 used
    EXPECT_EQ(back.palette[0], (free ? imaging::PngColour{0, 0, 0} : png.palette[0]));
}

INSTANTIATE_TEST_SUITE_P(Depths, MakeThenExtract, testing::Values(
    MakeCase{1, 0, false, 2}, MakeCase{1, 0, true, 2}, MakeCase{2, 0, true, 4}, MakeCase{4, 3, false, 8},
    MakeCase{4, 3, true, 8}, MakeCase{4, 0, false, 16}, MakeCase{4, 0, true, 16}, MakeCase{8, 0, false, 256},
    MakeCase{8, 0, true, 256}, MakeCase{8, 4, true, 16}, MakeCase{2, 8, false, 3}));

TEST_F(CommandTest, InfoGivesTheBytesInFrontOfThePixelData) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(64, 8, 4, 16));
    ASSERT_EQ(selfshow({"make", at("in.png"), "-o", at("ours.exe")}).status, 0);
    selfshow_test::writeBytes(at("theirs.exe"), selfshow_test::foreignPictureFile(4112, 8));

    std::string ours = std::to_string(selfshowViewerImageSize + 512);
    selfshow_test::Outcome o = selfshow({"info", at("ours.exe")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nviewer bytes: " + ours + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\ncreator tag: selfshow " SELFSHOW_VERSION "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nthis build's viewer: yes\n"), std::string::npos) << o.out;

    o = selfshow({"info", at("theirs.exe")});
    EXPECT_NE(o.out.find("\nviewer bytes: 4624\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\npixel data length: 144\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nthis build's viewer: no\n"), std::string::npos) << o.out;

    o = selfshow({"info", "--json", at("theirs.exe")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\"viewerBytes\": 4624,"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"bitsPerPixel\": 8,"), std::string::npos) << o.out;
    EXPECT_EQ(nlohmann::json::parse(o.out)[0]["layout"]["thisBuildsViewer"], false) << o.out;
}

// Whether a file made by this build still carries its viewer after one
// change. Offsets are the file's: the MZ header is 64 bytes, the picture
// header and palette fill image offsets 0003h..0335h, the viewer image ends
// at 64 + selfshowViewerImageSize, then come 512 bytes of stack and the
// pixel data.
struct ViewerChange {
    const char* name;
    void (*change)(std::vector<uint8_t>& file);
    bool stillThisBuilds;
};

constexpr std::size_t ViewerEnd = 64;  // plus selfshowViewerImageSize

void flipBit(std::vector<uint8_t>& file, std::size_t at) { file.at(at) ^= 0x01; }

// Cuts the file, and its MZ sizes, to `size` bytes.
void cutTo(std::vector<uint8_t>& file, std::size_t size) {
    file.resize(size);
    base::writeWord(file, 0x02, static_cast<uint16_t>(size % 512));
    base::writeWord(file, 0x04, static_cast<uint16_t>((size + 511) / 512));
}

class InfoOfAChangedFile : public CommandTest, public testing::WithParamInterface<ViewerChange> {};

TEST_P(InfoOfAChangedFile, SaysWhetherItCarriesThisBuildsViewer) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(64, 8, 4, 16));
    ASSERT_EQ(selfshow({"make", at("in.png"), "-o", at("ours.exe")}).status, 0);
    std::string made = fileText(path("ours.exe"));
    std::vector<uint8_t> file(made.begin(), made.end());
    GetParam().change(file);
    selfshow_test::writeBytes(at("changed.exe"), file);

    selfshow_test::Outcome o = selfshow({"info", "--json", at("changed.exe")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(nlohmann::json::parse(o.out)[0]["layout"]["thisBuildsViewer"], GetParam().stillThisBuilds) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Changes, InfoOfAChangedFile, testing::Values(
    ViewerChange{"None", [](std::vector<uint8_t>&) {}, true},
    ViewerChange{"PaletteEntry", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 0x36 + 3 * 7 + 1); }, true},
    ViewerChange{"LastPaletteByte", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 0x335); }, true},
    ViewerChange{"PixelData", [](std::vector<uint8_t>& f) { flipBit(f, f.size() - 1); }, true},
    ViewerChange{"Width", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 0x0B); }, true},
    ViewerChange{"CreatorTag", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 0x1D); }, true},
    ViewerChange{"StackArea", [](std::vector<uint8_t>& f) { flipBit(f, ViewerEnd + selfshowViewerImageSize + 100); }, true},
    ViewerChange{"FewerPixels", [](std::vector<uint8_t>& f) { cutTo(f, f.size() - 9); }, true},
    ViewerChange{"EntryJump", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 1); }, false},
    ViewerChange{"FirstViewerByteAfterThePalette", [](std::vector<uint8_t>& f) { flipBit(f, 64 + 0x336); }, false},
    ViewerChange{"LastViewerByte", [](std::vector<uint8_t>& f) { flipBit(f, ViewerEnd + selfshowViewerImageSize - 1); }, false},
    ViewerChange{"ImageEndsInTheViewer", [](std::vector<uint8_t>& f) { cutTo(f, ViewerEnd + selfshowViewerImageSize - 16); }, false},
    ViewerChange{"MzEntryPoint", [](std::vector<uint8_t>& f) { flipBit(f, 0x14); }, false},
    ViewerChange{"MzStackSegment", [](std::vector<uint8_t>& f) { flipBit(f, 0x0E); }, false},
    // The memory asked for sizes the block, which both builds read from the PSP.
    ViewerChange{"MzMinimumMemory", [](std::vector<uint8_t>& f) { flipBit(f, 0x0A); }, true},
    ViewerChange{"MzMaximumMemory", [](std::vector<uint8_t>& f) { flipBit(f, 0x0C); }, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(CommandTest, InfoStillShowsTheHeaderOfAPictureItCannotDecode) {
    std::vector<uint8_t> file = selfshow_test::foreignPictureFile(1024, 8);
    base::writeWord(file, 64 + 0x0B, 0);  // width 0
    selfshow_test::writeBytes(at("zero.exe"), file);
    selfshow_test::Outcome o = selfshow({"info", at("zero.exe")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nwidth: 0\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nnot decodable: width 0 is outside 1 to 32767\n"), std::string::npos) << o.out;
}

// A DOS stub as a Windows program's linker puts in front of it: the usual MZ
// header (1168 bytes described, header 4 paragraphs, SS:SP 0000:00B8, the
// new header's offset at 3Ch), code that prints its message and ends with 1,
// and "PE" where the new header would begin. Made by hand, byte by byte.
std::vector<uint8_t> windowsStyleStub() {
    std::vector<uint8_t> file(1168, 0);
    file[0] = 'M';
    file[1] = 'Z';
    for (auto [at, value] : {std::pair{0x02, 0x0090}, {0x04, 3}, {0x08, 4}, {0x0C, 0xFFFF}, {0x10, 0x00B8},
                             {0x18, 0x0040}, {0x3C, 0x0080}})
        base::writeWord(file, at, static_cast<uint16_t>(value));
    // push cs; pop ds; mov dx, 000Eh; mov ah, 09h; int 21h; mov ax, 4C01h; int 21h
    const uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    std::copy(std::begin(code), std::end(code), file.begin() + 0x40);
    std::string message = "This program cannot be run in DOS mode.\r\r\n$";
    std::copy(message.begin(), message.end(), file.begin() + 0x4E);
    file[0x80] = 'P';
    file[0x81] = 'E';
    return file;
}

TEST_F(CommandTest, InfoWarnsOfAFileThatIsNoPictureAndRunGoesOnAsDosWould) {
    selfshow_test::writeBytes(at("stub.exe"), windowsStyleStub());
    selfshow_test::Outcome o = selfshow({"info", at("stub.exe")});
    EXPECT_EQ(o.status, 0) << o.err;
    std::string warning = "selfshow: " + at("stub.exe") + ": warning: does not look like a picture: ";
    for (const char* found : {"the entry begins with 0Eh, not a near jump (E9h)",
                              "picture header: bits per pixel 8307 is not one of 1, 2, 3, 4, 8",
                              "picture header: width 52556 is outside 1 to 32767"})
        EXPECT_NE(o.err.find(warning + found), std::string::npos) << found << "\n" << o.err;
    EXPECT_NE(o.out.find("\nwidth: 52556\n"), std::string::npos) << o.out;

    o = selfshow({"info", "--json", at("stub.exe")});
    EXPECT_EQ(o.status, 0) << o.err;
    nlohmann::json warnings = nlohmann::json::parse(o.out)[0]["warnings"];
    ASSERT_TRUE(warnings.is_array()) << o.out;
    EXPECT_EQ(warnings.size(), 3u) << o.out;
    EXPECT_EQ(warnings[0], "the entry begins with 0Eh, not a near jump (E9h)");

    o = selfshow({"run", at("stub.exe")});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "This program cannot be run in DOS mode.\r\r\n");
    EXPECT_EQ(o.err, "");
}

// The viewer does not read the header's first field (the image length our
// writer stores), so a file whose field says otherwise is a picture all the same.
TEST_F(CommandTest, InfoHasNoWarningForAPictureWhateverItsImageLengthSays) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(64, 8, 4, 16));
    ASSERT_EQ(selfshow({"make", at("in.png"), "-o", at("ours.exe"), "--rle"}).status, 0);
    std::vector<uint8_t> file = selfshow_test::readBytes(at("ours.exe"));
    for (uint32_t headerLong : {base::readLong(file, 64 + 3), 0u, 100u, 0xFFFFFFFFu}) {
        base::writeLong(file, 64 + 3, headerLong);
        selfshow_test::writeBytes(at("ours.exe"), file);
        selfshow_test::Outcome o = selfshow({"info", "--json", at("ours.exe")});
        EXPECT_EQ(o.status, 0) << headerLong;
        EXPECT_EQ(o.err, "") << headerLong;
        nlohmann::json json = nlohmann::json::parse(o.out)[0];
        EXPECT_EQ(json["warnings"], nlohmann::json::array()) << headerLong;
        EXPECT_EQ(json["header"]["headerLong"], headerLong);
    }
}

// DOS loads no more of a file than its MZ header describes; what follows is
// no part of the picture, however long (3 GB here, sparse, never read).
TEST_F(CommandTest, BytesPastTheImageAreToldAndIgnored) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(64, 8, 4, 16));
    ASSERT_EQ(selfshow({"make", at("in.png"), "-o", at("pic.exe")}).status, 0);
    std::uintmax_t image = std::filesystem::file_size(path("pic.exe"));
    std::uintmax_t length = std::uintmax_t{3} << 30;
    std::filesystem::copy_file(path("pic.exe"), path("long.exe"));
    std::filesystem::resize_file(path("long.exe"), length);

    selfshow_test::Outcome o = selfshow({"info", at("long.exe")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nfile length: " + std::to_string(length) + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nbytes past the image: " + std::to_string(length - image) + "\n"), std::string::npos)
        << o.out;
    o = selfshow({"info", "--json", at("long.exe")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(nlohmann::json::parse(o.out)[0]["layout"]["bytesPastImage"], length - image) << o.out;
    o = selfshow({"info", "--json", at("pic.exe")});
    EXPECT_EQ(nlohmann::json::parse(o.out)[0]["layout"]["bytesPastImage"], 0) << o.out;

    ASSERT_EQ(selfshow({"extract", at("pic.exe"), "-o", at("pic.png")}).status, 0);
    o = selfshow({"extract", at("long.exe"), "-o", at("long.png")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fileText(path("long.png")), fileText(path("pic.png")));

    selfshow_test::Outcome plain = selfshow({"run", "--screenshot", at("pic-screen.png"), at("pic.exe")});
    o = selfshow({"run", "--screenshot", at("long-screen.png"), at("long.exe")});
    EXPECT_EQ(o.status, plain.status) << o.err;
    EXPECT_EQ(o.out, plain.out);
    EXPECT_EQ(fileText(path("long-screen.png")), fileText(path("pic-screen.png")));
}

// A pipe that never ends is read as far as the MZ header describes; its
// length is unknown.
TEST_F(CommandTest, InfoReadsAnEndlessPipeOnlyAsFarAsTheHeaderDescribes) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(64, 8, 4, 16));
    ASSERT_EQ(selfshow({"make", at("in.png"), "-o", at("pic.exe")}).status, 0);
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    // The writer ends when the reader closes; the time limit only keeps a
    // failed test from leaving it waiting.
    std::string writer = "timeout 60 sh -c 'cat " + selfshow_test::shellQuoted(at("pic.exe")) +
                         " /dev/zero >" + selfshow_test::shellQuoted(at("pipe")) + "' 2>/dev/null &";
    ASSERT_EQ(std::system(writer.c_str()), 0);

    selfshow_test::Outcome o = selfshow({"info", "--json", at("pipe")});
    ASSERT_EQ(o.status, 0) << o.err;
    nlohmann::json layout = nlohmann::json::parse(o.out)[0]["layout"];
    EXPECT_EQ(layout["imageLength"], std::filesystem::file_size(path("pic.exe")) - 64) << o.out;
    EXPECT_TRUE(layout["fileLength"].is_null()) << o.out;
    EXPECT_TRUE(layout["bytesPastImage"].is_null()) << o.out;
}

TEST_F(CommandTest, ExtractWarnsOfMissingPixelDataAndShowsItAsColourZero) {
    std::vector<uint8_t> file = selfshow_test::foreignPictureFile(1024, 8);
    file.resize(file.size() - 10);
    uint32_t size = static_cast<uint32_t>(file.size());
    base::writeWord(file, 0x02, static_cast<uint16_t>(size % 512));  // MZ bytes in last page
    base::writeWord(file, 0x04, static_cast<uint16_t>((size + 511) / 512));  // pages
    selfshow_test::writeBytes(at("short.exe"), file);
    selfshow_test::Outcome o = selfshow({"extract", at("short.exe"), "-o", at("out.png")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("ends 10 bytes early"), std::string::npos) << o.err;
    imaging::PaletteImage back = imaging::readPalettePng(at("out.png"));
    std::vector<uint8_t> sent = testsupport::patternImage(24, 6, 8).pixels;
    ASSERT_NE(sent[24 * 6 - 10], 0) << "the pattern tells a lost pixel from colour zero";
    EXPECT_EQ(back.indices[24 * 6 - 11], sent[24 * 6 - 11]);
    EXPECT_EQ(back.indices[24 * 6 - 10], 0);
}

TEST_F(CommandTest, VersionAndHelp) {
    selfshow_test::Outcome o = selfshow({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.starts_with("selfshow 0.1.0\n")) << o.out;
    o = selfshow({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* command : {"run", "make", "info", "extract"})
        EXPECT_NE(o.out.find(command), std::string::npos) << o.out;
    o = selfshow({"run", "--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("--screenshot"), std::string::npos) << o.out;
}

}  // namespace
