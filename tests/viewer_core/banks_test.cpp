// What each adapter is told when the 64 KB window moves, and when it is told
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "fake_platform.h"
#include "base/little_endian.h"

namespace {

using Trace = std::vector<std::string>;

constexpr uint16_t AtiPort = 0x1CE;

struct BankCase {
    const char* name;
    int16_t type;
    uint16_t bankWord;
    uint8_t registerBefore;  // ATI B2h, Trident graphics 06h
    Trace expected;
};

void prepare(Platform& pc, Viewer& v, const BankCase& c) {
    v.settings.displayType = c.type;
    v.banks.atiExtPort = AtiPort;
    pc.reg(AtiPort, 0xB2) = {c.registerBefore, false};
    pc.reg(0x3CE, 0x06) = {c.registerBefore, false};
}

class ChipBanks : public testing::TestWithParam<BankCase> {};

TEST_P(ChipBanks, ProgramTheBank) {
    const BankCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    prepare(pc, v, c);
    selectBank(v, c.bankWord);
    EXPECT_EQ(pc.trace(), c.expected);
    EXPECT_EQ(v.banks.currentBank, c.bankWord & 0xFF);
}

// Nothing is taken to be still in place from an earlier change: lock, key and
// memory map bit are written again.
TEST_P(ChipBanks, ProgramTheBankTheSameAfterAnotherChange) {
    const BankCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    prepare(pc, v, c);
    selectBank(v, 7);
    pc.log.clear();
    selectBank(v, c.bankWord);
    EXPECT_EQ(pc.trace(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChipBanks,
    testing::Values(
        BankCase{"paradise3", DisplayParadise, 3, 0, {"outw 3CE 0F 05", "outw 3CE 09 30", "sti"}},
        BankCase{"paradise16LikeBank0", DisplayParadise, 16, 0, {"outw 3CE 0F 05", "outw 3CE 09 00", "sti"}},
        BankCase{"paradiseMarked4", DisplayParadise, 0xFF04, 0, {"outw 3CE 0F 05", "outw 3CE 09 40", "sti"}},
        BankCase{"atiKeepsBits0And5To7", DisplayATI, 3, 0xFF,
                 {"cli", "out 1CE B2", "in 1CF", "outw 1CE B2 E7", "sti"}},
        BankCase{"atiClearsBits1To4", DisplayATI, 0, 0x1E,
                 {"cli", "out 1CE B2", "in 1CF", "outw 1CE B2 00", "sti"}},
        BankCase{"ati15", DisplayATI, 15, 0x00,
                 {"cli", "out 1CE B2", "in 1CF", "outw 1CE B2 1E", "sti"}},
        BankCase{"tridentBank0", DisplayTrident8900, 0, 0x01,
                 {"cli", "out 3CE 06", "in 3CF", "outw 3CE 06 05", "out 3C4 0B", "in 3C5",
                  "outw 3C4 0E 02", "sti"}},
        BankCase{"tridentBank2", DisplayTrident8900, 2, 0x04,
                 {"cli", "out 3CE 06", "in 3CF", "outw 3CE 06 04", "out 3C4 0B", "in 3C5",
                  "outw 3C4 0E 00", "sti"}},
        BankCase{"tridentBank3", DisplayTrident8900, 0xFF03, 0x0A,
                 {"cli", "out 3CE 06", "in 3CF", "outw 3CE 06 0E", "out 3C4 0B", "in 3C5",
                  "outw 3C4 0E 01", "sti"}},
        BankCase{"tseng3", DisplayTsengET4000, 3, 0, {"out 3BF 03", "out 3D8 A0", "out 3CD 33"}},
        BankCase{"tseng16LikeBank0", DisplayTsengET4000, 16, 0, {"out 3BF 03", "out 3D8 A0", "out 3CD 00"}},
        BankCase{"oak3", DisplayOak, 3, 0, {"outw 3DE 11 33", "sti"}},
        BankCase{"oak16LikeBank0", DisplayOak, 16, 0, {"outw 3DE 11 00", "sti"}}),
    [](const testing::TestParamInfo<BankCase>& tested) { return std::string(tested.param.name); });

// The marked bank words of either table select bank 3; the unmarked word of
// the same bank then finds it mapped.
TEST(SelectBank, SameBankAgainTouchesNothing) {
    struct {
        int16_t type;
        uint16_t marked;
    } cases[] = {{DisplayParadise, 0xFF03}, {DisplayATI, 0xFF03}, {DisplayTrident8900, 0xFF03},
                 {DisplayTsengET4000, 0xFF03}, {DisplayOak, 0xFF03}, {DisplayVESA, 0x1003}};
    for (auto c : cases) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = c.type;
        selectBank(v, c.marked);
        EXPECT_EQ(v.banks.currentBank, 3) << c.type;
        EXPECT_FALSE(pc.log.empty()) << c.type;
        pc.log.clear();
        selectBank(v, 0x0003);
        EXPECT_TRUE(pc.log.empty()) << c.type;
        EXPECT_EQ(v.banks.currentBank, 3) << c.type;
    }
}

// No bank is known at start, so bank 0 is not taken for mapped.
TEST(SelectBank, FirstCallWithBank0Programs) {
    for (int16_t type : std::initializer_list<int16_t>{DisplayParadise, DisplayATI, DisplayTrident8900, DisplayTsengET4000,
                         DisplayOak, DisplayVESA}) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = type;
        selectBank(v, 0);
        EXPECT_FALSE(pc.log.empty()) << type;
        EXPECT_EQ(v.banks.currentBank, 0) << type;
    }
}

TEST(SelectBank, StandardAdaptersOnlyRememberTheBank) {
    for (int16_t type : std::initializer_list<int16_t>{DisplayCGA, DisplayEGA, DisplayHercules, DisplayVGA}) {
        Platform pc;
        Viewer v{pc};
        v.settings.displayType = type;
        selectBank(v, 5);
        EXPECT_EQ(v.banks.currentBank, 5) << type;
        selectBank(v, 0xFF06);
        EXPECT_EQ(v.banks.currentBank, 6) << type;
        EXPECT_TRUE(pc.log.empty()) << type;
    }
}

// ---- VESA: through the mode set, which takes the window from mode 101h ----------

struct VesaCase {
    const char* name;
    uint16_t granularity;  // KB, in a 64 KB window
    FarAddress function;
    uint16_t bank;
    const char* expected;
};

class VesaBanks : public testing::TestWithParam<VesaCase> {};

TEST_P(VesaBanks, WindowPositionInGranularityUnits) {
    const VesaCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayVESA;
    pc.vbeResult = 0x004F;
    base::writeWord(pc.modeInfo, 0x04, c.granularity);
    base::writeWord(pc.modeInfo, 0x06, 64);
    base::writeWord(pc.modeInfo, 0x0C, c.function.offset);
    base::writeWord(pc.modeInfo, 0x0E, c.function.segment);
    base::writeWord(pc.modeInfo, 0x10, 640);
    base::writeWord(pc.modeInfo, 0x14, 480);
    ASSERT_TRUE(setDisplayMode(v));
    pc.log.clear();
    selectBank(v, c.bank);
    EXPECT_EQ(pc.trace(), Trace{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, VesaBanks,
    testing::Values(VesaCase{"int10", 4, {0x0000, 0x1234}, 3, "vbe 4F05 0030"},
                    VesaCase{"windowFunction", 4, {0xC000, 0x1234}, 3, "call C000:1234 4F05 0030"},
                    VesaCase{"granularity64", 64, {0x0000, 0x0000}, 3, "vbe 4F05 0003"},
                    VesaCase{"granularity1", 1, {0xC123, 0x0000}, 0x1004, "call C123:0000 4F05 0100"},
                    VesaCase{"granularity0", 0, {0x0000, 0x0000}, 2, "vbe 4F05 0002"}),
    [](const testing::TestParamInfo<VesaCase>& tested) { return std::string(tested.param.name); });

// The mode set forgets the bank: even a bank 0 mapped before is programmed.
TEST(VesaBanks, FirstCallAfterTheModeSetProgramsBank0) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayVESA;
    pc.vbeResult = 0x004F;
    base::writeWord(pc.modeInfo, 0x04, 64);
    base::writeWord(pc.modeInfo, 0x06, 64);
    base::writeWord(pc.modeInfo, 0x14, 480);
    selectBank(v, 0);
    ASSERT_TRUE(setDisplayMode(v));
    pc.log.clear();
    selectBank(v, 0);
    EXPECT_EQ(pc.trace(), Trace{"vbe 4F05 0000"});
}

// The ATI's bank register port comes from the video ROM.
TEST(AtiBanks, ModeSetTakesTheExtendedPortFromTheRom) {
    Platform pc;
    Viewer v{pc};
    v.settings.displayType = DisplayATI;
    pc.pokeWord(0xC000, 0x0010, 0x01CE);
    pc.reg(0x1CE, 0xB2) = {0x20, false};
    ASSERT_TRUE(setDisplayMode(v));
    pc.log.clear();
    selectBank(v, 1);
    EXPECT_EQ(pc.trace(), (Trace{"cli", "out 1CE B2", "in 1CF", "outw 1CE B2 22", "sti"}));
}

}  // namespace
