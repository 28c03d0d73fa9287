// The command tail as a user gives it, through what the user sees: the output,
// the exit status and the run's report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

using testfiles::patternFile;
using testfiles::runOn;

constexpr double Tick = 65536.0 / 1193182.0;  // seconds between timer ticks
constexpr int EnterCode = 13;                 // the key that ends an unscripted key wait

std::string helpAndVersion() { return testfiles::helpLines() + testfiles::versionLines(); }

struct TailCase {
    const char* tail;
    const char* machine;
    int bits;                   // of a 640x480 picture
    int returnCode;
    const char* displayType;    // nullptr: nothing was shown
    std::optional<int> waitTicks = std::nullopt;  // a timed wait of this many ticks
    bool faded = false;
    bool printsHelp = false;
    bool printsVersion = false;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << '"' << c.tail << "\" on " << c.machine; }

class Tails : public testing::TestWithParam<TailCase> {};

TEST_P(Tails, SetWhatTheUserAskedFor) {
    const TailCase& c = GetParam();
    pc::RunResult r = runOn(c.machine, patternFile(640, 480, c.bits), "", c.tail);
    EXPECT_EQ(r.returnCode, c.returnCode);
    std::string output = c.printsHelp ? helpAndVersion() : c.printsVersion ? testfiles::versionLines() : "";
    EXPECT_EQ(r.output, output);
    if (c.displayType) {
        EXPECT_EQ(r.displayType, c.displayType);
        EXPECT_TRUE(r.screenshot.has_value());
    } else {
        EXPECT_FALSE(r.screenshot.has_value());
    }
    if (c.waitTicks) {
        EXPECT_GT(r.waitVirtualSeconds, (*c.waitTicks - 1) * Tick);
        EXPECT_LE(r.waitVirtualSeconds, *c.waitTicks * Tick + 0.001);
    }
    EXPECT_EQ(r.fadeInSteps, c.faded ? 256 : 0);
    EXPECT_EQ(r.fadeOutSteps, c.faded ? 256 : 0);
    EXPECT_TRUE(r.tickVectorRestored);
    EXPECT_TRUE(r.endedInTextMode);
}

const TailCase TailCases[] = {
    {"", "vesa", 8, EnterCode, "VESA"},
    {"    ", "vesa", 8, EnterCode, "VESA"},
    {" /vga", "vesa", 8, EnterCode, "VGA"},
    {" /Vga", "vesa", 8, EnterCode, "VGA"},
    // The step of four after "/" passes over the "?".
    {" /?", "vga", 4, EnterCode, "VGA"},
    {" ?", "vga", 4, 0, nullptr, {}, false, true},
    {" abc?", "vga", 4, 0, nullptr, {}, false, true},
    {" /VGA?", "vga", 4, 0, nullptr, {}, false, true},
    {" /W5/FAD", "vga", 4, 0, "VGA", 90},
    {" /W5 /FAD", "vga", 4, 0, "VGA", 90, true},
    {" /W123", "vga", 4, 0, "VGA", 12 * 18},
    {" /W", "vga", 4, EnterCode, "VGA"},
    {" /WX", "vga", 4, EnterCode, "VGA"},
    {" /WAIT", "vga", 4, EnterCode, "VGA"},
    {" /W0", "vga", 4, 0, "VGA", 0},
    {" /W00", "vga", 4, 0, "VGA", 0},
    {" /W7", "vga", 4, 0, "VGA", 7 * 18},
    {" /W07", "vga", 4, 0, "VGA", 7 * 18},
    {" /XYZ    /VGA", "vesa", 8, EnterCode, "VGA"},
    {" /EGA /VGA", "vesa", 4, EnterCode, "VGA"},
    {" /PAR /VGA", "paradise", 8, EnterCode, "VGA"},
    {" /PAR", "paradise", 8, EnterCode, "Paradise"},
    {" /PAR", "paradise", 4, EnterCode, "VGA"},
    {" /ATI", "ati", 8, EnterCode, "ATI"},
    {" /ATI", "ati", 4, EnterCode, "VGA"},
    {" /TRI", "trident", 8, EnterCode, "Trident8900"},
    {" /TRI", "trident", 4, EnterCode, "VGA"},
    {" /TNG", "et4000", 8, EnterCode, "TsengET4000"},
    {" /TNG", "et4000", 4, EnterCode, "VGA"},
    {" /OAK", "oak", 8, EnterCode, "Oak"},
    {" /OAK", "oak", 4, EnterCode, "VGA"},
    {" /VSA", "vesa", 8, EnterCode, "VESA"},
    {" /VSA", "vesa", 4, EnterCode, "VGA"},
    {" /VER /VGA /W5", "vga", 4, 0, nullptr, {}, false, false, true},
    {" /ver", "mda", 4, 0, nullptr, {}, false, false, true},
    // A name cut off by the tail's end selects nothing: detection decides.
    {" /VG", "vesa", 8, EnterCode, "VESA"},
    {" /VGA /W2 /KEY /FAD /HER /CGA /EGA", "ega", 4, 0, "EGA", 36},
};

INSTANTIATE_TEST_SUITE_P(Options, Tails, testing::ValuesIn(TailCases));

// An option that names an adapter the machine lacks is obeyed: the BIOS
// ignores the mode it does not know, and the key wait runs in text mode.
TEST(AdapterOptions, ChooseWithoutProbing) {
    pc::RunResult onCga = runOn("cga", patternFile(640, 480, 8), "", " /VGA");
    EXPECT_EQ(onCga.displayType, "VGA");
    EXPECT_FALSE(onCga.screenshot.has_value());
    EXPECT_EQ(onCga.returnCode, EnterCode);
    pc::RunResult onVga = runOn("vga", patternFile(640, 480, 8), "", " /PAR");
    EXPECT_EQ(onVga.displayType, "Paradise");
    EXPECT_FALSE(onVga.screenshot.has_value());
}

}  // namespace
