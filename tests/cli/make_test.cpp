// `selfshow make` from true-colour images: each target's screen, a round
// circle, sizes, coding, the writing rules and the DOS size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "base/little_endian.h"
#include "selfshow_process.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

// A light gradient (every pixel its own colour) with a black disc of
// diameter 240 in the middle of a 400 x 300 image of square pixels.
std::vector<uint32_t> photo() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            int dx = x - 200, dy = y - 150;
            bool disc = dx * dx + dy * dy < 120 * 120;
            pixels.push_back(disc ? 0 : uint32_t(0xC0 + x / 7) << 16 | uint32_t(0xC0 + y / 5) << 8 | 0xE0);
        }
    return pixels;
}

uint16_t headerWord(const std::string& file, std::size_t at) {
    return base::readWord(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 64 + at);
}

struct TargetCase {
    const char* target;
    int screenWidth, screenHeight, bits, width, height;
};

class MakeForTarget : public CommandTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(MakeForTarget, ShowsARoundCircleInTheAdaptersColours) {
    const TargetCase& c = GetParam();
    imaging::writeRgbPng(at("photo.png"), 400, 300, photo());
    selfshow_test::Outcome o = selfshow({"make", at("photo.png"), "--target", c.target, "-o", at("pic.exe")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("PSNR"), std::string::npos) << o.out;
    std::string file = fileText(path("pic.exe"));
    EXPECT_EQ(headerWord(file, 0x0B), c.width);
    EXPECT_EQ(headerWord(file, 0x0D), c.height);
    EXPECT_EQ(headerWord(file, 0x11), c.bits);

    ASSERT_EQ(selfshow({"extract", at("pic.exe"), "-o", at("back.png")}).status, 0);
    imaging::PaletteImage back = imaging::readPalettePng(at("back.png"));
    if (std::string(c.target) == "ega") {
        for (const imaging::PngColour& p : back.palette)
            EXPECT_TRUE(p.red % 0x55 == 0 && p.green % 0x55 == 0 && p.blue % 0x55 == 0) << "an EGA colour";
    }
    // The disc: pixels whose 3 x 3 neighbourhood is all dark (a 1-bit
    // picture's index 0 shows black).
    auto dark = [&](int x, int y) {
        const imaging::PngColour& p = back.palette[back.indices[y * back.width + x]];
        return p.red + p.green + p.blue < 120;
    };
    int left = back.width, right = -1, top = back.height, bottom = -1;
    for (int y = 1; y + 1 < back.height; ++y)
        for (int x = 1; x + 1 < back.width; ++x) {
            bool all = true;
            for (int k = -1; k <= 1 && all; ++k) all = dark(x + k, y) && dark(x, y + k);
            if (all) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right, left);
    // On a monitor 4 wide and 3 high.
    double shownWidth = (right - left + 1) * 4.0 / c.screenWidth;
    double shownHeight = (bottom - top + 1) * 3.0 / c.screenHeight;
    EXPECT_NEAR(shownWidth / shownHeight, 1.0, 0.05) << right - left + 1 << " x " << bottom - top + 1;
}

INSTANTIATE_TEST_SUITE_P(Targets, MakeForTarget, testing::Values(
    TargetCase{"svga", 640, 480, 8, 400, 300}, TargetCase{"vga256", 320, 200, 8, 320, 200},
    TargetCase{"vga", 640, 480, 4, 400, 300}, TargetCase{"ega", 640, 350, 4, 400, 219},
    TargetCase{"cga", 640, 200, 1, 400, 125}, TargetCase{"hercules", 720, 348, 1, 400, 193}),
    [](const auto& info) { return std::string(info.param.target); });

TEST_F(CommandTest, SizeAndNoResizeSetTheSize) {
    imaging::writeRgbPng(at("photo.png"), 400, 300, photo());
    ASSERT_EQ(selfshow({"make", at("photo.png"), "--size", "123x45", "-o", at("a.exe")}).status, 0);
    ASSERT_EQ(selfshow({"make", at("photo.png"), "--target", "cga", "--no-resize", "-o", at("b.exe")}).status, 0);
    EXPECT_EQ(headerWord(fileText(path("a.exe")), 0x0B), 123);
    EXPECT_EQ(headerWord(fileText(path("a.exe")), 0x0D), 45);
    EXPECT_EQ(headerWord(fileText(path("b.exe")), 0x0B), 400);
    EXPECT_EQ(headerWord(fileText(path("b.exe")), 0x0D), 300);
}

std::vector<uint32_t> noise(int pixels) {
    std::mt19937 random(7);
    std::vector<uint32_t> out;
    for (int i = 0; i < pixels; ++i) out.push_back(random() & 0xFFFFFF);
    return out;
}

TEST_F(CommandTest, CodingIsTheSmallerUnlessAsked) {
    imaging::writeRgbPng(at("flat.png"), 200, 100, std::vector<uint32_t>(200 * 100, 0x336699));
    imaging::writeRgbPng(at("noise.png"), 200, 100, noise(200 * 100));
    ASSERT_EQ(selfshow({"make", at("flat.png"), "-o", at("flat.exe")}).status, 0);
    ASSERT_EQ(selfshow({"make", at("noise.png"), "-o", at("noise.exe")}).status, 0);
    ASSERT_EQ(selfshow({"make", at("flat.png"), "--raw", "-o", at("raw.exe")}).status, 0);
    EXPECT_EQ(headerWord(fileText(path("flat.exe")), 0x13), 2) << "run-length coded";
    EXPECT_EQ(headerWord(fileText(path("noise.exe")), 0x13), 1) << "raw";
    EXPECT_EQ(headerWord(fileText(path("raw.exe")), 0x13), 1);
    EXPECT_LT(fileText(path("flat.exe")).size(), fileText(path("raw.exe")).size());
}

TEST_F(CommandTest, TooLargeForDosIsRefusedWithAHint) {
    imaging::writeRgbPng(at("flat.png"), 100, 70, std::vector<uint32_t>(100 * 70, 0x336699));
    imaging::writeRgbPng(at("noise.png"), 100, 70, noise(100 * 70));
    selfshow_test::Outcome o = selfshow({"make", at("flat.png"), "--size", "1000x700", "--raw", "-o", at("a.exe")});
    EXPECT_EQ(o.status, 125);
    EXPECT_NE(o.err.find("which fits (--rle)"), std::string::npos) << o.err;
    o = selfshow({"make", at("noise.png"), "--size", "1000x700", "-o", at("b.exe")});
    EXPECT_EQ(o.status, 125);
    std::size_t hint = o.err.find("at --size ");
    ASSERT_NE(hint, std::string::npos) << o.err;
    std::string size = o.err.substr(hint + 10, o.err.find(' ', hint + 10) - hint - 10);
    EXPECT_EQ(selfshow({"make", at("noise.png"), "--size", size, "--raw", "-o", at("c.exe")}).status, 0) << size;
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"c.exe", "flat.png", "noise.png"}));
}

TEST_F(CommandTest, NewPicturesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    imaging::writeRgbPng(at("photo.png"), 40, 30, noise(40 * 30));
    mode_t old = umask(027);
    int status = selfshow({"make", at("photo.png"), "-o", at("new.exe")}).status;
    umask(old);
    ASSERT_EQ(status, 0);
    struct stat s;
    ASSERT_EQ(stat(at("new.exe").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);
    chmod(at("new.exe").c_str(), 0604);
    ASSERT_EQ(selfshow({"make", at("photo.png"), "--target", "cga", "-o", at("new.exe")}).status, 0);
    ASSERT_EQ(stat(at("new.exe").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0604u);
}

TEST_F(CommandTest, AFolderGetsOnePictureEachAndKeepsWhatIsThereUnlessForced) {
    imaging::writeRgbPng(at("one.png"), 40, 30, noise(40 * 30));
    imaging::writeRgbPng(at("two.png"), 40, 30, noise(40 * 30));
    std::filesystem::create_directory(path("out"));
    selfshow_test::writeText(at("out/ONE.EXE"), "precious");
    selfshow_test::Outcome o = selfshow({"make", at("one.png"), at("two.png"), "-o", at("out")});
    EXPECT_EQ(o.status, 125);
    EXPECT_NE(o.err.find(at("out/ONE.EXE") + ": already there; --force"), std::string::npos) << o.err;
    EXPECT_EQ(fileText(path("out/ONE.EXE")), "precious");
    EXPECT_TRUE(fileText(path("out/TWO.EXE")).starts_with("MZ"));
    EXPECT_EQ(selfshow({"make", at("one.png"), at("two.png"), "--force", "-o", at("out")}).status, 0);
    EXPECT_TRUE(fileText(path("out/ONE.EXE")).starts_with("MZ"));
}

TEST_F(CommandTest, WarnsOfANameDosCannotHold) {
    imaging::writeRgbPng(at("photo.png"), 40, 30, noise(40 * 30));
    selfshow_test::Outcome o = selfshow({"make", at("photo.png"), "-o", at("a-long-name.exe")});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("not a DOS file name"), std::string::npos) << o.err;
    o = selfshow({"make", at("photo.png"), "-o", at("PIC_1.EXE")});
    EXPECT_EQ(o.err, "");
}

struct TwoColourCase {
    const char* name;
    std::vector<std::string> options;
    uint32_t dark, light;
    bool warns;
};

void PrintTo(const TwoColourCase& c, std::ostream* os) { *os << c.name; }

class OneBitWarning : public CommandTest, public testing::WithParamInterface<TwoColourCase> {};

// Only a screen that could show 2 bits has --bits 2 to offer.
TEST_P(OneBitWarning, AdvisesTwoBitsOnlyWhereTheScreenShowsThem) {
    const TwoColourCase& c = GetParam();
    std::vector<uint32_t> pixels(40 * 30, c.light);
    std::fill(pixels.begin(), pixels.begin() + 600, c.dark);
    imaging::writeRgbPng(at("in.png"), 40, 30, pixels);
    std::vector<std::string> make = {"make", at("in.png"), "-o", at("a.exe")};
    make.insert(make.end(), c.options.begin(), c.options.end());
    selfshow_test::Outcome o = selfshow(make);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("--bits 2") != std::string::npos, c.warns) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Screens, OneBitWarning, testing::Values(
    TwoColourCase{"ColourOnCga", {"--target", "cga"}, 0x2020C0, 0xC02020, false},
    TwoColourCase{"ColourOnHercules", {"--target", "hercules"}, 0x2020C0, 0xC02020, false},
    TwoColourCase{"ColourOnVgaInOneBit", {"--target", "vga", "--bits", "1"}, 0x2020C0, 0xC02020, true},
    TwoColourCase{"ColourOnSvgaInOneBit", {"--bits", "1"}, 0x2020C0, 0xC02020, true},
    TwoColourCase{"NearBlackAndWhiteOnVga", {"--target", "vga", "--bits", "1"}, 0x101010, 0xF0F0F0, false}),
    [](const testing::TestParamInfo<TwoColourCase>& info) { return std::string(info.param.name); });

// A 1-bit screen shows index 0 unlit and 1 lit whatever the palette says, so
// a palette of white then black is not kept as it is but shown by its light.
TEST_F(CommandTest, OneBitPaletteImagesAreShownByTheirLight) {
    imaging::PaletteImage png = selfshow_test::palettePng(64, 8, 1, 2);
    for (bool inverted : {false, true}) {
        png.palette = inverted ? std::vector<imaging::PngColour>{{255, 255, 255}, {0, 0, 0}}
                               : std::vector<imaging::PngColour>{{0, 0, 0}, {255, 255, 255}};
        imaging::writePalettePng(at("in.png"), png);
        selfshow_test::Outcome o =
            selfshow({"make", at("in.png"), "--target", "cga", "--no-resize", "-o", at("a.exe")});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.find("its own palette") != std::string::npos, !inverted) << o.out;
        ASSERT_EQ(selfshow({"extract", at("a.exe"), "-o", at("back.png")}).status, 0);
        imaging::PaletteImage back = imaging::readPalettePng(at("back.png"));
        ASSERT_EQ(back.indices.size(), png.indices.size());
        for (std::size_t i = 0; i < png.indices.size(); ++i)
            ASSERT_EQ(back.palette[back.indices[i]], png.palette[png.indices[i]]) << "pixel " << i;
    }
}

struct ScreenCase {
    const char* target;
    const char* machine;
    const char* mode;
    int width, height;
};

class MadeAndRun : public CommandTest, public testing::WithParamInterface<ScreenCase> {};

TEST_P(MadeAndRun, ShowsTheTargetsScreen) {
    const ScreenCase& c = GetParam();
    imaging::writeRgbPng(at("photo.png"), 400, 300, photo());
    ASSERT_EQ(selfshow({"make", at("photo.png"), "--target", c.target, "-o", at("pic.exe")}).status, 0);
    selfshow_test::Outcome o = selfshow({"run", "--machine", c.machine, "--report", at("r.json"), at("pic.exe")});
    ASSERT_EQ(o.status, 13) << o.err;
    std::string report = fileText(path("r.json"));
    EXPECT_NE(report.find(std::string("\"videoMode\": ") + c.mode + ","), std::string::npos) << report;
    EXPECT_NE(report.find("\"screenWidth\": " + std::to_string(c.width) + ","), std::string::npos) << report;
    EXPECT_NE(report.find("\"screenHeight\": " + std::to_string(c.height) + ","), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Profiles, MadeAndRun, testing::Values(
    ScreenCase{"svga", "vesa", "257", 640, 480}, ScreenCase{"vga256", "vga", "19", 320, 200},
    ScreenCase{"vga", "vga", "18", 640, 480}, ScreenCase{"ega", "ega", "16", 640, 350},
    ScreenCase{"cga", "cga", "6", 640, 200}, ScreenCase{"hercules", "hercules", "null", 720, 348}),
    [](const auto& info) { return std::string(info.param.target); });

}  // namespace
