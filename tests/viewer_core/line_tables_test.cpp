// The banked line tables of the 640 by 480, 256-colour modes: where each line
// starts, in which 64 KB bank, and which lines the copy must watch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "fake_platform.h"
#include "base/little_endian.h"

namespace {

constexpr BankedLine Untouched = {0xABCD, 0xEEEE};

void fillTable(Viewer& v) {
    for (BankedLine& line : v.lineTable.banked) line = Untouched;
}

// A VBE BIOS with mode 101h described by `pitch` and `lines`, window of 64 KB
// in 64 KB steps.
void offerVesaMode(Platform& pc, uint16_t pitch, uint16_t lines) {
    pc.vbeResult = 0x004F;
    base::writeWord(pc.modeInfo, 0x04, 64);
    base::writeWord(pc.modeInfo, 0x06, 64);
    base::writeWord(pc.modeInfo, 0x10, pitch);
    base::writeWord(pc.modeInfo, 0x14, lines);
}

// Line y of a 640-byte pitch starts at linear address 640 y; only a line
// whose 640 bytes straddle a 64 KB boundary may cross.
BankedLine pitch640Line(uint32_t y, uint16_t crossing) {
    uint32_t start = 640 * y;
    bool straddles = (start & 0xFFFF) + 640 > 0x10000;
    return {static_cast<uint16_t>(start), static_cast<uint16_t>((start >> 16) | (straddles ? crossing : 0))};
}

void expectLine(const Viewer& v, int y, BankedLine expected) {
    EXPECT_EQ(v.lineTable.banked[y].offset, expected.offset) << "line " << y;
    EXPECT_EQ(v.lineTable.banked[y].bankWord, expected.bankWord) << "line " << y;
}

void expectPitch640Table(const Viewer& v, uint16_t crossing) {
    for (int y = 0; y < 480; ++y) expectLine(v, y, pitch640Line(y, crossing));
}

struct ChipCase {
    int16_t type;
    const char* modeCall;
};

class ChipLineTable : public testing::TestWithParam<ChipCase> {};

TEST_P(ChipLineTable, Covers640By480InFiveBanks) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = GetParam().type;
    ASSERT_TRUE(setDisplayMode(v));
    EXPECT_EQ(pc.trace().front(), GetParam().modeCall);
    EXPECT_EQ(v.geometry.screenWidth, 640);
    EXPECT_EQ(v.geometry.screenHeight, 480);
    EXPECT_EQ(v.geometry.screenBytesPerLine, 640);
    EXPECT_EQ(v.geometry.videoSegment, 0xA000);
    expectPitch640Table(v, 0xFF00);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipLineTable,
                         testing::Values(ChipCase{DisplayParadise, "set mode 5F"},
                                         ChipCase{DisplayATI, "set mode 62"},
                                         ChipCase{DisplayTrident8900, "set mode 5D"},
                                         ChipCase{DisplayTsengET4000, "set mode 2E"},
                                         ChipCase{DisplayOak, "set mode 53"}));

TEST(ChipLineTable, NamedLines) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayTsengET4000;
    ASSERT_TRUE(setDisplayMode(v));
    struct {
        int y;
        uint16_t offset, bankWord;
    } cases[] = {{101, 0xFC80, 0x0000}, {102, 0xFF00, 0xFF00}, {103, 0x0180, 0x0001},
                 {204, 0xFE00, 0xFF01}, {307, 0xFF80, 0xFF02}, {409, 0xFE80, 0xFF03},
                 {479, 0xAD80, 0x0004}};
    for (auto c : cases) expectLine(v, c.y, {c.offset, c.bankWord});
}

TEST(VesaLineTable, Pitch640MarksTheCrossingLinesWith10h) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayVESA;
    offerVesaMode(pc, 640, 480);
    ASSERT_TRUE(setDisplayMode(v));
    expectPitch640Table(v, 0x1000);
    EXPECT_EQ(v.lineTable.banked[102].bankWord, 0x1000);
    EXPECT_EQ(v.lineTable.banked[204].bankWord, 0x1001);
    EXPECT_EQ(v.lineTable.banked[307].bankWord, 0x1002);
    EXPECT_EQ(v.lineTable.banked[409].bankWord, 0x1003);
    EXPECT_EQ(v.geometry.screenHeight, 480);
    EXPECT_EQ(v.banks.currentBank, 0xFFFF);
}

// A line is marked from 65534 - pitch on: a 1024-byte line starting at
// FC00h ends exactly at its bank's end and is marked all the same, and a
// 434-byte line 150 starts exactly at the mark.
TEST(VesaLineTable, PitchDecidesTheMarkedLines) {
    struct {
        uint16_t pitch;
        int y;
        uint16_t offset, bankWord;
    } cases[] = {{1024, 62, 0xF800, 0x0000}, {1024, 63, 0xFC00, 0x1000}, {1024, 64, 0x0000, 0x0001},
                 {1024, 127, 0xFC00, 0x1001}, {1024, 191, 0xFC00, 0x1002}, {1024, 447, 0xFC00, 0x1006},
                 {1024, 479, 0x7C00, 0x0007}, {434, 149, 0xFC9A, 0x0000}, {434, 150, 0xFE4C, 0x1000},
                 {434, 151, 0xFFFE, 0x1000}};
    for (auto c : cases) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = DisplayVESA;
        offerVesaMode(pc, c.pitch, 480);
        ASSERT_TRUE(setDisplayMode(v));
        SCOPED_TRACE(c.pitch);
        expectLine(v, c.y, {c.offset, c.bankWord});
    }
}

// The mode shows as many lines as its table holds, and the table no more
// than its 480 entries; entries not built keep what they held.
TEST(VesaLineTable, YResolutionDecidesTheLinesBuilt) {
    struct {
        uint16_t yResolution;
        int16_t lines;
    } cases[] = {{0, 0}, {1, 1}, {200, 200}, {479, 479}, {480, 480}, {600, 480}, {0xFFFF, 480}};
    for (auto c : cases) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = DisplayVESA;
        offerVesaMode(pc, 640, c.yResolution);
        fillTable(v);
        ASSERT_TRUE(setDisplayMode(v));
        EXPECT_EQ(v.geometry.screenHeight, c.lines) << c.yResolution;
        for (int y = 0; y < 480; ++y) {
            SCOPED_TRACE(c.yResolution);
            expectLine(v, y, y < c.lines ? pitch640Line(y, 0x1000) : Untouched);
        }
    }
}

TEST(VesaMode, RefusedWithoutVbeAndTouchesNothing) {
    for (uint16_t result : std::initializer_list<uint16_t>{0x4F00, 0x014F, 0x0000}) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = DisplayVESA;
        offerVesaMode(pc, 640, 480);
        pc.vbeResult = result;
        fillTable(v);
        EXPECT_FALSE(setDisplayMode(v)) << result;
        EXPECT_EQ(pc.trace(), std::vector<std::string>{"vbe 4F00"}) << result;
        EXPECT_EQ(v.lineTable.banked[0].offset, Untouched.offset) << result;
    }
}

// What the mode set makes of mode 101h's window: bank numbers count 64 KB,
// window positions count granularity units.
TEST(VesaGranularityShift, Log2OfWindowOverGranularity) {
    struct {
        uint16_t size, granularity, shift;
    } cases[] = {{64, 64, 0}, {64, 4, 4}, {64, 1, 6}, {64, 3, 0}, {128, 1, 0}, {64, 0, 0},
                 {64, 32, 1}, {64, 2, 5}, {32, 1, 5}, {8, 1, 3},  {0, 64, 0},  {4, 8, 0}};
    for (auto c : cases) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = DisplayVESA;
        offerVesaMode(pc, 640, 480);
        base::writeWord(pc.modeInfo, 0x04, c.granularity);
        base::writeWord(pc.modeInfo, 0x06, c.size);
        ASSERT_TRUE(setDisplayMode(v));
        EXPECT_EQ(v.banks.granularityShift, c.shift) << c.size << "/" << c.granularity;
    }
}

}  // namespace
