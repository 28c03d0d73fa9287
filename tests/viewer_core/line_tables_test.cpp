// The banked line tables of the 640 by 480, 256-colour modes: where each line
// starts, in which 64 KB bank, and which lines the copy must watch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "fake_platform.h"

namespace {

constexpr BankedLine Untouched = {0xABCD, 0xEEEE};

void fillTable(Viewer& v) {
    for (BankedLine& line : v.lineTable.banked) line = Untouched;
}

// A VBE BIOS with mode 101h described by `pitch` and `lines`, window of 64 KB
// in 64 KB steps.
void offerVesaMode(Platform& pc, uint16_t pitch, uint16_t lines) {
    pc.vbeResult = 0x004F;
    setWord(pc.modeInfo, 0x04, 64);
    setWord(pc.modeInfo, 0x06, 64);
    setWord(pc.modeInfo, 0x10, pitch);
    setWord(pc.modeInfo, 0x14, lines);
}

// Line y of a 640-byte pitch starts at linear address 640 y; only a line
// whose 640 bytes straddle a 64 KB boundary may cross.
void expectPitch640Table(const Viewer& v, uint16_t crossing) {
    for (uint32_t y = 0; y < 480; ++y) {
        uint32_t start = 640 * y;
        bool straddles = (start & 0xFFFF) + 640 > 0x10000;
        const BankedLine& line = v.lineTable.banked[y];
        EXPECT_EQ(line.offset, start & 0xFFFF) << "line " << y;
        EXPECT_EQ(line.bankWord, (start >> 16) | (straddles ? crossing : 0)) << "line " << y;
    }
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
    for (auto c : cases) {
        EXPECT_EQ(v.lineTable.banked[c.y].offset, c.offset) << c.y;
        EXPECT_EQ(v.lineTable.banked[c.y].bankWord, c.bankWord) << c.y;
    }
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

// A 1024-byte line starting at FC00h ends exactly at its bank's end, and is
// marked all the same.
TEST(VesaLineTable, Pitch1024MarksLinesEndingAtTheBanksEnd) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayVESA;
    offerVesaMode(pc, 1024, 480);
    ASSERT_TRUE(setDisplayMode(v));
    struct {
        int y;
        uint16_t offset, bankWord;
    } cases[] = {{62, 0xF800, 0x0000}, {63, 0xFC00, 0x1000}, {64, 0x0000, 0x0001},
                 {127, 0xFC00, 0x1001}, {191, 0xFC00, 0x1002}, {447, 0xFC00, 0x1006},
                 {479, 0x7C00, 0x0007}};
    for (auto c : cases) {
        EXPECT_EQ(v.lineTable.banked[c.y].offset, c.offset) << c.y;
        EXPECT_EQ(v.lineTable.banked[c.y].bankWord, c.bankWord) << c.y;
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
            BankedLine expected = Untouched;
            if (y < c.lines) {
                uint32_t start = 640u * y;
                bool straddles = (start & 0xFFFF) + 640 > 0x10000;
                expected = {static_cast<uint16_t>(start), static_cast<uint16_t>((start >> 16) | (straddles ? 0x1000 : 0))};
            }
            ASSERT_EQ(v.lineTable.banked[y].offset, expected.offset) << c.yResolution << " line " << y;
            ASSERT_EQ(v.lineTable.banked[y].bankWord, expected.bankWord) << c.yResolution << " line " << y;
        }
    }
}

TEST(VesaMode, RefusedWithoutVbeAndTouchesNothing) {
    for (uint16_t result : {0x4F00, 0x014F, 0x0000}) {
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

TEST(VesaGranularityShift, Log2OfWindowOverGranularity) {
    struct {
        uint16_t size, granularity, shift;
    } cases[] = {{64, 64, 0}, {64, 4, 4},  {64, 1, 6}, {64, 3, 0}, {128, 1, 0}, {64, 0, 0},
                 {64, 32, 1}, {64, 2, 5},  {32, 1, 5}, {8, 1, 3},  {0, 64, 0},  {4, 8, 0}};
    for (auto c : cases) {
        Platform pc;
        Viewer v{pc};
        std::array<uint8_t, 256> info{};
        setWord(info, 0x04, c.granularity);
        setWord(info, 0x06, c.size);
        std::copy(info.begin(), info.end(), v.scratch.vbe.modeInfo);
        EXPECT_EQ(vesaGranularityShift(v), c.shift) << c.size << "/" << c.granularity;
    }
}

}  // namespace
