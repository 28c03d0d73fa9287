// `selfshow run`: the contract of its output, exit status, tail, screenshot
// and report, on pictures that `selfshow make` writes.
#include <gtest/gtest.h>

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
        ASSERT_EQ(selfshow({"make", at("pic.png"), "-o", at("pic.exe")}).status, 0);
    }

    // The value of a member of the report (the text after "key": up to the
    // line's end, without a trailing comma).
    static std::string member(const std::string& json, const std::string& key) {
        std::smatch m;
        std::regex line("\n  \"" + key + "\": (.*?),?\n");
        if (!std::regex_search(json, m, line)) return "(missing)";
        return m[1];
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
    EXPECT_TRUE(report.starts_with("{\n") && report.ends_with("\n}\n")) << report;
}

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
