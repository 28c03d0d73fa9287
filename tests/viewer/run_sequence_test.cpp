// The run's messages, return codes and report, whatever the picture shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

using testfiles::helpLines;
using testfiles::patternFile;
using testfiles::runOn;

// No graphics adapter is found on this machine, so the run ends before it sets a mode or waits for
// a key. All three depths must end alike, since the missing adapter decides and not the picture.
TEST(NoAdapter, MonochromeTextAdapterPrintsTheOptionListAndEndsWithOne) {
    for (int bits : {1, 4, 8}) {
        pc::RunResult r = runOn("mda", patternFile(640, 480, bits));
        EXPECT_EQ(r.returnCode, 1);
        EXPECT_EQ(r.output, "No graphics card available\r\n" + helpLines());
        EXPECT_EQ(r.displayType, "None");
        EXPECT_FALSE(r.videoMode.has_value());
        EXPECT_FALSE(r.screenshot.has_value());
        EXPECT_TRUE(r.endedInTextMode);
        EXPECT_EQ(r.waitVirtualSeconds, 0);
    }
}

TEST(KeyWait, ReturnCodeIsTheKeysCharacterCode) {
    struct KeyCase {
        const char* script;
        int code;
    } cases[] = {{"", 13},     {"x", 'x'},    {"Esc", 27}, {"F1", 0},  {"Up", 0},
                 {"Space", 32}, {"Comma", ','}, {"A@2.5", 'A'}};
    std::vector<uint8_t> file = patternFile(100, 50, 4);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.script);
        pc::RunResult r = runOn("vga", file, c.script);
        EXPECT_EQ(r.returnCode, c.code);
        EXPECT_EQ(r.output, "");
    }
}

TEST(KeyWait, AKeyTypedLaterHoldsThePictureUntilThen) {
    std::vector<uint8_t> file = patternFile(100, 50, 4);
    pc::RunResult early = runOn("vga", file, "y");
    pc::RunResult late = runOn("vga", file, "y@3");
    EXPECT_EQ(late.returnCode, 'y');
    EXPECT_LT(early.waitVirtualSeconds, 0.01);
    // The wait is part of the run's time, so these bounds belong together: a key due at 3 seconds
    // must hold the picture for more than 2.5, and the whole run must end less than half a second
    // after 3.0.
    EXPECT_GT(late.waitVirtualSeconds, 2.5);
    EXPECT_GT(late.virtualSeconds, 3.0);
    EXPECT_LT(late.virtualSeconds, 3.5);
}

TEST(Report, DescribesTheModeAndTheEnd) {
    // The depth picks the mode as well as the size: 640x480 gets 0x12 at 4 bits, but 0x13 at 8
    // bits, where the screen is 320x200 and cuts the picture. Hercules graphics have no BIOS mode
    // number, hence the empty one.
    struct ReportCase {
        const char* machine;
        int width, height, bits;
        std::optional<int> videoMode;
        const char* displayType;
        int screenWidth, screenHeight;
    } cases[] = {
        {"cga", 640, 200, 1, 0x06, "CGA", 640, 200},
        {"ega", 640, 350, 4, 0x10, "EGA", 640, 350},
        {"vga", 640, 480, 4, 0x12, "VGA", 640, 480},
        {"vga", 320, 200, 8, 0x13, "VGA", 320, 200},
        {"vga", 640, 480, 8, 0x13, "VGA", 320, 200},
        {"hercules", 720, 348, 1, std::nullopt, "Hercules", 720, 348},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + std::to_string(c.bits));
        pc::RunResult r = runOn(c.machine, patternFile(c.width, c.height, c.bits));
        EXPECT_EQ(r.machine, c.machine);
        EXPECT_EQ(r.displayType, c.displayType);
        EXPECT_EQ(r.videoMode, c.videoMode);
        EXPECT_EQ(r.screenWidth, c.screenWidth);
        EXPECT_EQ(r.screenHeight, c.screenHeight);
        EXPECT_TRUE(r.tickVectorRestored);
        EXPECT_TRUE(r.endedInTextMode);
        // Drawing on an ISA bus takes time: a full screen is not instant,
        // nor does it take seconds.
        EXPECT_GT(r.virtualSeconds, 0.005);
        EXPECT_LT(r.virtualSeconds, 2.0);
    }
}

// A run that is asked for no screenshot renders none, and is otherwise the
// same run: a key wait and a wait that ends leaving graphics, with fades.
TEST(Report, WithoutAScreenshotOnlyTheScreenIsMissing) {
    // The empty tail ends by a key; /W1 ends by itself after 18 timer ticks, just under a second.
    for (const char* tail : {"", " /W1 /FAD"}) {
        SCOPED_TRACE(tail);
        std::vector<uint8_t> file = patternFile(640, 480, 8);
        pc::RunOptions options;
        options.commandTail = tail;
        pc::RunResult shot = pc::runPicture(file, options);
        options.screenshot = false;
        pc::RunResult none = pc::runPicture(file, options);
        ASSERT_TRUE(shot.screenshot.has_value());
        EXPECT_FALSE(none.screenshot.has_value());
        EXPECT_EQ(none.screenWidth, 0);
        EXPECT_EQ(none.screenHeight, 0);
        EXPECT_EQ(none.returnCode, shot.returnCode);
        EXPECT_EQ(none.videoMode, shot.videoMode);
        // The times are compared as exact doubles: the clock is simulated, so rendering a
        // screenshot must not advance it.
        EXPECT_EQ(none.virtualSeconds, shot.virtualSeconds);
        EXPECT_EQ(none.waitVirtualSeconds, shot.waitVirtualSeconds);
        EXPECT_EQ(none.fadeInSteps, shot.fadeInSteps);
        EXPECT_EQ(none.fadeOutSteps, shot.fadeOutSteps);
        EXPECT_EQ(none.endedInTextMode, shot.endedInTextMode);
    }
}

}  // namespace
