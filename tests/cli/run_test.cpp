// `selfshow run`: the contract of its output, exit status, tail, screenshot
// and report, on pictures that `selfshow make` writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "selfshow_process.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

class Run : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(640, 480, 4, 16));
        ASSERT_EQ(selfshow({"make", at("pic.png"), "--target", "vga", "-o", at("pic.exe")}).status, 0);
    }

    // A member of the report as compact JSON.
    static std::string member(const std::string& json, const std::string& key) {
        nlohmann::ordered_json report = nlohmann::ordered_json::parse(json);
        return report.contains(key) ? report[key].dump() : "(missing)";
    }
};

TEST_F(Run, ExitStatusIsTheDosReturnCode) {
    EXPECT_EQ(selfshow({"run", "--keys", "x", at("pic.exe")}).status, 'x');
    EXPECT_EQ(selfshow({"run", at("pic.exe")}).status, 13) << "Enter when no key is left";
}

TEST_F(Run, ReportHoldsEveryField) {
    selfshow_test::Outcome o = selfshow({"run", "--keys", "A", "--report", at("r.json"), at("pic.exe")});
    ASSERT_EQ(o.status, 'A') << o.err;
    std::string report = fileText(path("r.json"));
    EXPECT_EQ(member(report, "returnCode"), "65");
    EXPECT_EQ(member(report, "output"), "\"\"");
    EXPECT_EQ(member(report, "machine"), "\"vesa\"");
    EXPECT_EQ(member(report, "displayType"), "\"VGA\"");
    EXPECT_EQ(member(report, "videoMode"), "18");
    EXPECT_EQ(member(report, "screenWidth"), "640");
    EXPECT_EQ(member(report, "screenHeight"), "480");
    EXPECT_GT(std::stod(member(report, "virtualSeconds")), 0.0);
    EXPECT_GE(std::stod(member(report, "waitVirtualSeconds")), 0.0);
    EXPECT_EQ(member(report, "tickVectorRestored"), "true");
    EXPECT_EQ(member(report, "endedInTextMode"), "true");
    EXPECT_EQ(member(report, "bankSwitches"), "0") << "a 640 by 480 16-colour picture needs no bank";
    EXPECT_EQ(member(report, "keysLeftInBuffer"), "[]");
    EXPECT_EQ(member(report, "fadeInSteps"), "0");
    EXPECT_EQ(member(report, "fadeOutSteps"), "0");
    EXPECT_EQ(member(report, "cpu"), "\"native\"");
    EXPECT_TRUE(report.starts_with("{\n") && report.ends_with("\n}\n")) << report;
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(report);
    std::vector<std::string> names;
    for (const auto& [name, value] : parsed.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"returnCode", "output", "machine", "displayType", "videoMode",
                                               "screenWidth", "screenHeight", "virtualSeconds", "waitVirtualSeconds",
                                               "tickVectorRestored", "endedInTextMode", "bankSwitches",
                                               "keysLeftInBuffer", "fadeInSteps", "fadeOutSteps", "cpu"}))
        << "no instructions for a native run";
}

TEST_F(Run, ReportGivesTheKeysLeftAndTheFadeSteps) {
    selfshow_test::Outcome o = selfshow({"run", "--keys", "Comma@0.4,x@0.42,Enter@9", "--report", at("r.json"),
                                         at("pic.exe"), "/FAD", "/KEY", "/W3"});
    ASSERT_EQ(o.status, ',') << o.err;
    std::string report = fileText(path("r.json"));
    EXPECT_EQ(member(report, "keysLeftInBuffer"), "[\"Comma\",\"x\"]") << "the key that ended the wait stays";
    EXPECT_EQ(member(report, "fadeInSteps"), "256");
    EXPECT_EQ(member(report, "fadeOutSteps"), "256");
}

// Same pixels as the screen, in as few bits as its colours need.
TEST_F(Run, ScreenshotOfFewColoursIsAPalettePngOfTheSamePixels) {
    ASSERT_EQ(selfshow({"run", "--screenshot", at("s.png"), at("pic.exe")}).status, 13);
    ASSERT_EQ(selfshow({"extract", at("pic.exe"), "-o", at("e.png")}).status, 0);
    imaging::PaletteImage shot = imaging::readPalettePng(path("s.png"));
    imaging::PaletteImage picture = imaging::readPalettePng(path("e.png"));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(shot.bitDepth, 4);
    auto onDac = [](uint8_t c) { return static_cast<uint8_t>((c >> 2) << 2 | (c >> 2) >> 4); };
    int wrong = 0;
    for (size_t i = 0; i < shot.indices.size(); ++i) {
        imaging::PngColour s = shot.palette.at(shot.indices[i]), p = picture.palette.at(picture.indices[i]);
        wrong += s != imaging::PngColour{onDac(p.red), onDac(p.green), onDac(p.blue)};
    }
    EXPECT_EQ(wrong, 0);
}

// --cpu: what ran is in the report; a run that cannot start writes none.
struct CpuCase {
    const char* word;
    int status;
    const char* ran;      // the report's cpu, when the run ends
    const char* problem;  // on stderr, when it is refused
};

class RunCpu : public Run, public testing::WithParamInterface<CpuCase> {};

TEST_P(RunCpu, RunsWhatItNamesOrSaysWhyNot) {
    const CpuCase& c = GetParam();
    selfshow_test::Outcome o = selfshow({"run", "--cpu", c.word, "--report", at("r.json"), at("pic.exe")});
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.ran) {
        EXPECT_EQ(member(fileText(path("r.json")), "cpu"), "\"" + std::string(c.ran) + "\"");
    } else {
        EXPECT_TRUE(o.err.starts_with(std::string("selfshow: ") + c.problem)) << o.err;
        EXPECT_FALSE(std::filesystem::exists(path("r.json")));
    }
}

INSTANTIATE_TEST_SUITE_P(Words, RunCpu, testing::Values(
    CpuCase{"native", 13, "native", nullptr},
    CpuCase{"auto", 13, "native", nullptr},  // the file carries this build's viewer
    CpuCase{"x86", 13, "x86", nullptr},
    CpuCase{"Native", 13, "native", nullptr},  // in any case
    CpuCase{"386", 125, nullptr, "--cpu: '386' is not one of native, x86 or auto"},
    CpuCase{"", 125, nullptr, "--cpu: '' is not one of native, x86 or auto"}),
    [](const auto& tested) { return std::string(*tested.param.word ? tested.param.word : "empty"); });

TEST_F(Run, WordsAfterThePictureAreTheDosTailEvenWhenTheyLookLikeOptions) {
    selfshow_test::Outcome o = selfshow({"run", "--report", at("r.json"), at("pic.exe"), "--machine", "mda",
                                         "--report", at("other.json"), "info", "--", "--help"});
    EXPECT_EQ(o.status, 13) << o.err;
    EXPECT_EQ(member(fileText(path("r.json")), "machine"), "\"vesa\"");
    EXPECT_FALSE(std::filesystem::exists(path("other.json")));
}

TEST_F(Run, WithoutGraphicsTheOutputIsTheViewersBytesAndNoScreenshot) {
    selfshow_test::Outcome o = selfshow({"run", "--machine", "mda", "--screenshot", at("s.png"),
                                         "--report", at("r.json"), at("pic.exe")});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.starts_with("No graphics card available\r\n")) << o.out;
    EXPECT_FALSE(std::filesystem::exists(path("s.png")));
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(at("s.png")), std::string::npos) << o.err;
    std::string report = fileText(path("r.json"));
    EXPECT_EQ(member(report, "videoMode"), "null");
    std::string escaped = std::regex_replace(o.out, std::regex("\r"), "\\r");
    escaped = std::regex_replace(escaped, std::regex("\n"), "\\n");
    EXPECT_EQ(member(report, "output"), "\"" + escaped + "\"");
}

TEST_F(Run, ScreenshotIsAPngOfTheModesResolution) {
    ASSERT_EQ(selfshow({"run", "--screenshot", at("s.png"), at("pic.exe")}).status, 13);
    std::string png = fileText(path("s.png"));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto word = [&](std::size_t at) {
        return static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
               static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(word(16), 640);  // IHDR width
    EXPECT_EQ(word(20), 480);  // IHDR height
}

}  // namespace

namespace {

// --screenshot and --report that name the picture file, by any path or
// link, are refused before the run, leaving it as it was.
struct OverInputCase {
    const char* name;
    const char* option;
    std::string (*outputFor)(const std::filesystem::path& folder);
};

class OutputOverInput : public selfshow_test::CommandTest, public testing::WithParamInterface<OverInputCase> {};

TEST_P(OutputOverInput, IsRefusedAndTheInputStays) {
    imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(64, 20, 4, 16));
    ASSERT_EQ(selfshow({"make", at("pic.png"), "-o", at("pic.exe")}).status, 0);
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_symlink(path("pic.exe"), path("link.exe"));
    std::filesystem::create_hard_link(path("pic.exe"), path("hard.exe"));
    std::string before = fileText(path("pic.exe"));
    std::string output = GetParam().outputFor(path(""));

    selfshow_test::Outcome o = selfshow({"run", GetParam().option, output, at("pic.exe")});
    EXPECT_EQ(o.status, 125);
    EXPECT_NE(o.err.find("overwrite the input; choose another " + std::string(GetParam().option)), std::string::npos)
        << o.err;
    EXPECT_EQ(fileText(path("pic.exe")), before);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.exe")));
    EXPECT_EQ(std::filesystem::hard_link_count(path("pic.exe")), 2u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputOverInput, testing::Values(
    OverInputCase{"SamePath", "--screenshot", [](const std::filesystem::path& f) { return (f / "pic.exe").string(); }},
    OverInputCase{"OtherSpelling", "--report", [](const std::filesystem::path& f) { return (f / "sub/../pic.exe").string(); }},
    OverInputCase{"SymbolicLink", "--screenshot", [](const std::filesystem::path& f) { return (f / "link.exe").string(); }},
    OverInputCase{"HardLink", "--report", [](const std::filesystem::path& f) { return (f / "hard.exe").string(); }}
), [](const auto& tested) { return std::string(tested.param.name); });

// The screenshot writer's choice, by the number of colours.
struct ColoursCase {
    int colours;
    int bitDepth;  // 0: true colour
};

class ScreenshotPng : public selfshow_test::CommandTest, public testing::WithParamInterface<ColoursCase> {};

TEST_P(ScreenshotPng, KeepsThePixelsInTheSmallestForm) {
    std::vector<uint32_t> pixels(40 * 30);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>((i * 7 / 3) % GetParam().colours) * 0x0101;
    imaging::writeRgbPng(path("s.png"), 40, 30, pixels);
    if (GetParam().bitDepth == 0) {
        EXPECT_THROW(imaging::readPalettePng(path("s.png")), imaging::FileError);
        return;
    }
    imaging::PaletteImage png = imaging::readPalettePng(path("s.png"));
    EXPECT_EQ(png.bitDepth, GetParam().bitDepth);
    for (size_t i = 0; i < pixels.size(); ++i) {
        imaging::PngColour c = png.palette.at(png.indices[i]);
        ASSERT_EQ(static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue), pixels[i]) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, ScreenshotPng,
                         testing::Values(ColoursCase{1, 1}, ColoursCase{2, 1}, ColoursCase{3, 2}, ColoursCase{16, 4},
                                         ColoursCase{17, 8}, ColoursCase{256, 8}, ColoursCase{257, 0}));

}  // namespace
