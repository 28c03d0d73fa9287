// The command line: what it refuses and in which words, the spellings it
// takes, and the messages -q and -v leave or add.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/colour_names.h"
#include "imaging/png.h"
#include "pc/run.h"
#include "selfshow_process.h"
#include "test_inputs.h"
#include "word_choices.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

class CommandLineTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(40, 10, 4, 16));
    }
    // "$x" is the path of x in the test's folder.
    std::vector<std::string> expanded(const std::vector<std::string>& words) const {
        std::vector<std::string> out;
        for (const std::string& w : words) out.push_back(expand(w));
        return out;
    }
    std::string expand(const std::string& text) const {
        std::string out;
        for (char c : text) out += c == '$' ? at("") : std::string(1, c);
        return out;
    }
};

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // all of standard error ("$" as in the args)
};

class Refusals : public CommandLineTest, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, SayWhatWasTypedAndWhereHelpIs) {
    std::vector<std::string> before = folderContents();
    selfshow_test::Outcome o = selfshow(expanded(GetParam().args));
    EXPECT_EQ(o.status, 125);
    EXPECT_EQ(o.err, expand(GetParam().err));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(folderContents(), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Refusals, testing::Values(
    Refusal{"NoCommand", {}, "selfshow: no command given: make, run, info, extract or preview (see selfshow --help)\n"},
    Refusal{"MisspeltCommand", {"mak", "$pic.png"}, "selfshow: mak: unknown command; did you mean make? (see selfshow --help)\n"},
    Refusal{"HelpOfAMisspeltCommand", {"help", "prevew"},
            "selfshow: prevew: unknown command; did you mean preview? (see selfshow --help)\n"},
    Refusal{"UnknownCommand", {"paint"}, "selfshow: paint: unknown command (see selfshow --help)\n"},
    Refusal{"UnknownTopOption", {"--bogus"},
            "selfshow: --bogus: unknown option; selfshow takes -h, --help, -V or --version before a command (see selfshow --help)\n"},
    Refusal{"UnknownOption", {"make", "$pic.png", "-o", "$out.exe", "--dithr", "none"},
            "selfshow: --dithr: unknown option; did you mean --dither? (see selfshow make --help)\n"},
    Refusal{"UnknownTarget", {"make", "$pic.png", "-o", "$out.exe", "--target", "vga16"},
            "selfshow: --target: 'vga16' is not one of svga, vga256, vga, ega, cga or hercules; did you mean vga256? (see selfshow make --help)\n"},
    // The number CLI11 stores for a name is no name.
    Refusal{"TargetByNumber", {"make", "$pic.png", "-o", "$out.exe", "--target", "3"},
            "selfshow: --target: '3' is not one of svga, vga256, vga, ega, cga or hercules (see selfshow make --help)\n"},
    Refusal{"UnknownDither", {"make", "$pic.png", "-o", "$out.exe", "--dither", "zigzag"},
            "selfshow: --dither: 'zigzag' is not one of none, floyd-steinberg or ordered (see selfshow make --help)\n"},
    Refusal{"UnknownGravity", {"make", "$pic.png", "-o", "$out.exe", "--gravity", "top"},
            "selfshow: --gravity: 'top' is not one of center, north, northeast, east, southeast, south, southwest, west or northwest (see selfshow make --help)\n"},
    Refusal{"UnknownCpu", {"run", "--cpu", "arm", "$pic.png"},
            "selfshow: --cpu: 'arm' is not one of native, x86 or auto (see selfshow run --help)\n"},
    Refusal{"DepthNotOffered", {"make", "$pic.png", "-o", "$out.exe", "--bits", "5"},
            "selfshow: --bits: '5' is not one of 1, 2, 3, 4 or 8 (see selfshow make --help)\n"},
    Refusal{"ColoursOutOfRange", {"make", "$pic.png", "-o", "$out.exe", "--colors", "300"},
            "selfshow: --colours: '300' is not a whole number from 2 to 256 (see selfshow make --help)\n"},
    Refusal{"KeysWithoutAValue", {"run", "--keys"},
            "selfshow: --keys: no value given (keys to type: KEY[@SECONDS],...) (see selfshow run --help)\n"},
    Refusal{"TimeNotANumber", {"run", "--time-limit", "soon", "$pic.png"},
            "selfshow: --time-limit: 'soon' is not a number (see selfshow run --help)\n"},
    Refusal{"NoOutput", {"make", "$pic.png"}, "selfshow: -o FILE is required (see selfshow make --help)\n"},
    Refusal{"BadBackground", {"make", "$pic.png", "-o", "$out.exe", "--background", "#12345"},
            "selfshow: --background: '#12345' is not a colour: #RRGGBB, RRGGBB, #RGB or a CSS colour name\n"},
    // Outputs are checked before the input is read: pic.png is no picture.
    Refusal{"PreviewIntoAMissingFolder", {"preview", "$pic.png", "-o", "$nosuch/p.png"},
            "selfshow: $nosuch/p.png: the folder $nosuch does not exist\n"},
    Refusal{"ExtractOntoAFolder", {"extract", "$pic.png", "--output", "$"}, "selfshow: $: is a folder; -o names the file to write\n"},
    Refusal{"ScreenshotIntoAMissingFolder", {"run", "--screenshot", "$no/s.png", "$pic.png"},
            "selfshow: $no/s.png: the folder $no does not exist\n"}
), [](const auto& tested) { return std::string(tested.param.name); });

// Spellings users bring make the very file the first spelling makes.
struct Spellings {
    const char* name;
    std::vector<std::string> usual, other;  // options added to `make pic.png -o FILE`
};

class OtherSpellings : public CommandLineTest, public testing::WithParamInterface<Spellings> {};

TEST_P(OtherSpellings, MakeTheSameFile) {
    std::vector<std::string> usual = {"make", at("pic.png"), "-o", at("usual.exe")};
    usual.insert(usual.end(), GetParam().usual.begin(), GetParam().usual.end());
    std::vector<std::string> other = {"make", at("pic.png")};
    for (const std::string& w : GetParam().other) other.push_back(w == "FILE" ? at("other.exe") : expand(w));
    if (std::find(GetParam().other.begin(), GetParam().other.end(), "FILE") == GetParam().other.end() &&
        std::find(GetParam().other.begin(), GetParam().other.end(), "-o=$other.exe") == GetParam().other.end())
        other.insert(other.end(), {"-o", at("other.exe")});
    selfshow_test::Outcome u = selfshow(usual), o = selfshow(other);
    ASSERT_EQ(u.status, 0) << u.err;
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fileText(path("other.exe")), fileText(path("usual.exe")));
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"other.exe", "pic.png", "usual.exe"}));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, OtherSpellings, testing::Values(
    Spellings{"ColorsForColours", {"--colours", "5"}, {"--colors", "5"}},
    Spellings{"DitherShort", {"--dither", "floyd-steinberg", "--colours", "5"}, {"--dither", "fs", "--colours", "5"}},
    Spellings{"DitherInCamelCase", {"--dither", "floyd-steinberg", "--colours", "5"}, {"--dither", "FloydSteinberg", "--colours", "5"}},
    Spellings{"DitherInCapitals", {"--dither", "ordered", "--colours", "5"}, {"--dither", "ORDERED", "--colours", "5"}},
    Spellings{"TargetInCapitals", {"--target", "ega"}, {"--target", "EGA"}},
    Spellings{"GravityInCamelCase", {"--gravity", "northwest"}, {"--gravity", "NorthWest"}},
    Spellings{"BackgroundByName", {"--background", "000080"}, {"--background", "Navy"}},
    Spellings{"BackgroundWithHash", {"--background", "1E90FF"}, {"--background", "#1e90ff"}},
    Spellings{"BackgroundShort", {"--background", "FFAA00"}, {"--background", "#fa0"}},
    Spellings{"OutputLong", {}, {"--output", "FILE"}},
    Spellings{"OutputWithEquals", {}, {"-o=$other.exe"}},
    Spellings{"ForceShort", {"--force"}, {"-f"}}
), [](const auto& tested) { return std::string(tested.param.name); });

TEST(ColourNames, AreReadAsCssReadsThem) {
    struct Case {
        const char* text;
        std::optional<uint32_t> rgb;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"#102030", 0x102030}, {"a0b0c0", 0xA0B0C0}, {"#ABC", 0xAABBCC}, {"black", 0x000000},
             {"White", 0xFFFFFF}, {"REBECCAPURPLE", 0x663399}, {"aliceblue", 0xF0F8FF}, {"yellowgreen", 0x9ACD32},
             {"grey", 0x808080}, {"gray", 0x808080}, {"lightgoldenrodyellow", 0xFAFAD2},
             {"#12345", std::nullopt}, {"12345", std::nullopt}, {"abc", std::nullopt}, {"#navy", std::nullopt},
             {"#12345g", std::nullopt}, {"", std::nullopt}, {"navyblue", std::nullopt}, {"+12345", std::nullopt}}) {
        std::optional<imaging::PngColour> got = jobs::colourNamed(c.text);
        ASSERT_EQ(got.has_value(), c.rgb.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(uint32_t(got->red) << 16 | got->green << 8 | got->blue, *c.rgb) << c.text;
        }
    }
}

TEST(WordChoices, SuggestOnlyNearWords) {
    const std::vector<std::string> commands = {"make", "run", "info", "extract", "preview"};
    EXPECT_EQ(cli::nearestWord("mkae", commands), "make");
    EXPECT_EQ(cli::nearestWord("rnu", commands), "run");
    EXPECT_EQ(cli::nearestWord("prev", commands), "preview");
    EXPECT_EQ(cli::nearestWord("extarct", commands), "extract");
    EXPECT_EQ(cli::nearestWord("paint", commands), std::nullopt);
    EXPECT_EQ(cli::oneOf({"a"}), "a");
    EXPECT_EQ(cli::oneOf({"a", "b", "c"}), "a, b or c");
}

TEST(KeyNames, AreTakenInAnyCaseButCharactersKeepTheirs) {
    auto keys = [](const char* script) {
        std::vector<uint16_t> out;
        for (const pc::ScriptedKey& k : pc::parseKeyScript(script)) out.push_back(k.biosKey);
        return out;
    };
    EXPECT_EQ(keys("enter,ESC,f10,SPACE,comma"), keys("Enter,Esc,F10,Space,Comma"));
    EXPECT_NE(keys("x"), keys("X"));
}

class MadePictures : public CommandLineTest {
protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        imaging::writePalettePng(at("big.png"), selfshow_test::palettePng(320, 200, 8, 256));
        ASSERT_EQ(selfshow({"make", at("pic.png"), "-o", at("A.EXE"), "--target", "ega"}).status, 0);
        ASSERT_EQ(selfshow({"make", at("big.png"), "-o", at("B.EXE"), "--target", "vga256", "--raw"}).status, 0);
    }
};

TEST_F(MadePictures, InfoTellsOfEachFileAndGoesOnPastOneItCannotRead) {
    selfshow_test::Outcome o = selfshow({"info", "--short", at("A.EXE"), at("none.exe"), at("B.EXE")});
    EXPECT_EQ(o.status, 125);
    EXPECT_EQ(o.out, at("A.EXE") + ": 640x350, 16 colours in 4 bits, run-length coded, for ega (640x350), this build's viewer\n" +
                         at("B.EXE") + ": 320x200, 256 colours in 8 bits, raw, for vga256 (320x200), this build's viewer\n");
    EXPECT_TRUE(o.err.starts_with("selfshow: " + at("none.exe") + ": ")) << o.err;

    o = selfshow({"info", "--json", at("A.EXE"), at("B.EXE")});
    EXPECT_EQ(o.status, 0) << o.err;
    nlohmann::json all = nlohmann::json::parse(o.out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["file"], at("A.EXE"));
    EXPECT_EQ(all[1]["geometry"]["width"], 320);
    // One file is still an array.
    EXPECT_TRUE(nlohmann::json::parse(selfshow({"info", "--json", at("B.EXE")}).out).is_array());

    o = selfshow({"info", at("A.EXE"), at("B.EXE")});
    EXPECT_EQ(o.out.find("file: " + at("A.EXE") + "\n"), 0u) << o.out;
    EXPECT_NE(o.out.find("\n\nfile: " + at("B.EXE") + "\n"), std::string::npos) << o.out;
}

TEST_F(MadePictures, OptionWordsAfterThePictureAreWarnedOfAndGoToDos) {
    selfshow_test::Outcome o = selfshow({"run", at("A.EXE"), "/W0", "--screenshot", at("s.png")});
    EXPECT_EQ(o.err, "selfshow: warning: --screenshot comes after " + at("A.EXE") +
                         ", so it goes to the picture's DOS command line; selfshow's options go before the picture "
                         "(DOS options start with /)\n");
    EXPECT_FALSE(std::filesystem::exists(path("s.png")));
    EXPECT_EQ(selfshow({"run", "-q", at("A.EXE"), "/W0", "--screenshot", at("s.png")}).err, "");
}

TEST_F(MadePictures, QuietTellsNothingAndVerboseTellsEachStep) {
    selfshow_test::Outcome o = selfshow({"make", "-q", at("pic.png"), "-o", at("C.EXE"), "--bits", "1"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out + o.err, "") << "no summary, no two-colour warning";
    o = selfshow({"preview", "--quiet", at("A.EXE"), "-o", at("sheet.png")});
    EXPECT_EQ(o.out + o.err, "");

    o = selfshow({"make", "-v", at("pic.png"), "-o", at("D.EXE"), "--target", "ega"});
    EXPECT_EQ(o.status, 0);
    std::string subject = "selfshow: " + at("pic.png") + ": ";
    // The EGA's pixels are taller than wide: 40x10 is shown as 40x7.
    for (const char* step : {"size: the image 40x7 at 300,171 of 640x350 (",
                             "colours: 16 chosen with Floyd-Steinberg dithering, in 4 bits; shown in mode 10h (640x350) (",
                             "coding: run-length, the smaller, "})
        EXPECT_NE(o.err.find(subject + step), std::string::npos) << step << "\n" << o.err;
    EXPECT_NE(o.out, "");
}

TEST_F(MadePictures, VersionNamesTheViewerThatPicturesSayTheyCarry) {
    selfshow_test::Outcome o = selfshow({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(selfshow({"-V"}).out, o.out);
    ASSERT_TRUE(o.out.starts_with("selfshow " SELFSHOW_VERSION "\nviewer in its pictures ")) << o.out;
    std::string viewer = o.out.substr(o.out.find("pictures ") + 9);
    viewer = viewer.substr(0, viewer.find(' '));
    selfshow_test::Outcome ver = selfshow({"run", at("A.EXE"), "/VER"});
    EXPECT_NE(ver.out.find("is " + viewer + ".\r\n"), std::string::npos) << viewer << "\n" << ver.out;
}

TEST_F(CommandLineTest, HelpShowsTheCommandsHelp) {
    selfshow_test::Outcome help = selfshow({"help"}), make = selfshow({"help", "make"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, selfshow({"--help"}).out);
    EXPECT_EQ(make.status, 0);
    EXPECT_EQ(make.out, selfshow({"make", "--help"}).out);
    EXPECT_NE(make.out.find("--background"), std::string::npos);
}

}  // namespace
