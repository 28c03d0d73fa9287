// The super VGA profiles driven as a program drives them: the probes'
// answers, each chip's bank register mapping the 64 KB window onto the right
// part of its 512 KB, the VESA BIOS's blocks and window control, and the
// 640 by 480 256-colour screen rendered from video memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/adapters/colours.h"
#include "pc/adapters/ega_vga.h"
#include "pc/adapters/vga_ports.h"
#include "pc/board/bios_data.h"
#include "pc/machine/machine.h"
#include "base/little_endian.h"
#include "services.h"

namespace {

using namespace pc::vga_ports;
using pc::Machine;
using pctest::interrupt;
using base::readWord;

// A VBE call with ES:DI at a block in guest memory that holds EEh before:
// AX afterwards and the 256 bytes of the block, with the byte behind it.
struct VbeAnswer {
    uint16_t ax;
    std::vector<uint8_t> block;
};
VbeAnswer vbeCall(Machine& m, uint16_t ax, uint16_t cx = 0) {
    pc::FarPointer at{pctest::BufferSegment, 0x0100};
    pctest::poke(m, at, std::string(257, '\xEE'));
    pc::Registers r{ax, 0, cx};
    r.es = at.segment;
    r.di = at.offset;
    return {interrupt(m, 0x10, r).ax, pctest::peek(m, at, 257)};
}

std::string testName(std::string name) {
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// ---- Probe answers -------------------------------------------------------------------

// What the detection's probes read on each profile. Each probe starts from a
// freshly powered-on machine, as a program finds it.
struct ProbeAnswers {
    const char* profile;
    uint8_t sequencer0B;          // 0Bh to 3C4h, read 3C5h
    uint8_t oakIndex;             // 1Ah to 3DEh, read 3DEh
    bool attribute16Keeps;        // a change of bit 4 reads back
    bool crtc33Keeps;             // a change of the low four bits reads back
    bool paradiseText, atiText;   // "VGA=" at C000:007D, "761295520" at C000:0031
};

void PrintTo(const ProbeAnswers& c, std::ostream* os) { *os << c.profile; }

class Probes : public testing::TestWithParam<ProbeAnswers> {
protected:
    Probes() : machine(pc::profileNamed(GetParam().profile)) {}
    uint8_t readIndexed(uint16_t port, uint8_t index) {
        machine.out(port, index);
        return machine.in(static_cast<uint16_t>(port + 1));
    }
    bool romHolds(uint16_t offset, std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i)
            if (machine.readByte({0xC000, static_cast<uint16_t>(offset + i)}) != static_cast<uint8_t>(text[i]))
                return false;
        return true;
    }
    // The Tseng probe's steps on attribute 16h: key, value, change, read back, restore.
    bool attributeKeepsBit4() {
        machine.out(0x3BF, 0x03);
        machine.out(0x3D8, 0xA0);
        machine.in(ColourCrtc.status);
        machine.out(Attribute, 0x36);
        uint8_t v = machine.in(AttributeRead);
        machine.in(ColourCrtc.status);
        machine.out(Attribute, 0x36);
        machine.out(Attribute, static_cast<uint8_t>(v ^ 0x10));
        machine.in(ColourCrtc.status);
        machine.out(Attribute, 0x36);
        uint8_t w = machine.in(AttributeRead);
        machine.in(ColourCrtc.status);
        machine.out(Attribute, 0x36);
        machine.out(Attribute, v);
        return w != v;
    }
    bool crtcKeepsLowBits() {
        uint8_t x = readIndexed(ColourCrtc.index, 0x33);
        machine.out(ColourCrtc.data, static_cast<uint8_t>(x ^ 0x0F));
        uint8_t y = machine.in(ColourCrtc.data);
        machine.out(ColourCrtc.data, x);
        return ((x ^ y) & 0x0F) != 0;
    }

    Machine machine;
};

TEST_P(Probes, AnswerAsTheHardwareDoes) {
    const ProbeAnswers& c = GetParam();
    EXPECT_EQ(readIndexed(SequencerIndex, 0x0B), c.sequencer0B);
    machine.out(0x3DE, 0x1A);
    EXPECT_EQ(machine.in(0x3DE), c.oakIndex);
    EXPECT_EQ(attributeKeepsBit4(), c.attribute16Keeps);
    EXPECT_EQ(crtcKeepsLowBits(), c.crtc33Keeps);
    EXPECT_EQ(romHolds(0x7D, "VGA="), c.paradiseText);
    EXPECT_EQ(romHolds(0x31, "761295520"), c.atiText);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Probes,
                         testing::Values(ProbeAnswers{"vga", 0x00, 0xFF, false, false, false, false},
                                         ProbeAnswers{"vesa", 0x00, 0xFF, false, false, false, false},
                                         ProbeAnswers{"paradise", 0x00, 0xFF, false, false, true, false},
                                         ProbeAnswers{"ati", 0x00, 0xFF, false, false, false, true},
                                         ProbeAnswers{"trident", 0x04, 0xFF, false, false, false, false},
                                         ProbeAnswers{"oak", 0x00, 0x5A, false, false, false, false},
                                         ProbeAnswers{"et4000", 0x00, 0xFF, true, true, false, false}),
                         [](const auto& tested) { return testName(tested.param.profile); });

// A plain VGA's CRTC index keeps all its bits: 33h is no alias of 13h.
TEST(PlainVga, CrtcIndexDoesNotAlias) {
    Machine machine(pc::profileNamed("vga"));
    auto& vga = *machine.egaVga();
    uint8_t offset = vga.registers().crtc[0x13];
    machine.out(ColourCrtc.index, 0x33);
    machine.out(ColourCrtc.data, 0x5A);
    EXPECT_EQ(machine.in(ColourCrtc.index), 0x33);
    EXPECT_EQ(machine.in(ColourCrtc.data), 0x00);
    EXPECT_EQ(vga.registers().crtc[0x13], offset);
}

TEST(AtiRom, GivesTheExtendedRegisterPort) {
    Machine machine(pc::profileNamed("ati"));
    EXPECT_EQ(machine.memory().readWord({0xC000, 0x0010}), 0x01CE);
}

// ---- INT 10h 12h/10h ----------------------------------------------------------------

// BH display, BL memory, CH features, CL switches; registers as they were
// where the BIOS lacks the call.
TEST(EgaInformation, AnsweredByTheEgaAndVgaBiosesOnly) {
    struct Case {
        const char* profile;
        uint16_t bx, cx;
    };
    const Case cases[] = {{"ega", 0x0003, 0x0009},      {"vga", 0x0003, 0x0009}, {"et4000", 0x0003, 0x0009},
                          {"cga", 0xFF10, 0xFFFF},      {"mda", 0xFF10, 0xFFFF}, {"hercules", 0xFF10, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Machine machine(pc::profileNamed(c.profile));
        pc::Registers r = interrupt(machine, 0x10, {0x1200, 0xFF10, 0xFFFF});
        EXPECT_EQ(r.ax, 0x1200);
        EXPECT_EQ(r.bx, c.bx);
        EXPECT_EQ(r.cx, c.cx);
    }
    Machine vga(pc::profileNamed("vga"));
    EXPECT_EQ(interrupt(vga, 0x10, {0x1200, 0xFF20, 0xFFFF}).bx, 0xFF20) << "another BL: not this call";
}

TEST(EgaInformation, MonochromeAddressingReportsAMonochromeDisplay) {
    Machine machine(pc::profileNamed("vga"));
    machine.memory().writeWord(pc::bios_data::CrtcPort, MonochromeCrtc.index);
    EXPECT_EQ(interrupt(machine, 0x10, {0x1200, 0xFF10}).bh(), 1);
}

// ---- Modes ----------------------------------------------------------------------------

// A BIOS sets only the modes it has; any other number leaves the mode as it was.
TEST(ChipModes, EachBiosHasItsOwnModeOnly) {
    const std::pair<const char*, uint8_t> chips[] = {
        {"paradise", 0x5F}, {"ati", 0x62}, {"trident", 0x5D}, {"et4000", 0x2E}, {"oak", 0x53}};
    for (auto [profile, mode] : chips) {
        for (auto [other, otherMode] : chips) {
            SCOPED_TRACE(std::string(profile) + " asked for " + other);
            Machine machine(pc::profileNamed(profile));
            interrupt(machine, 0x10, {otherMode});
            EXPECT_EQ(machine.adapter().showsGraphics(), otherMode == mode);
            EXPECT_EQ(interrupt(machine, 0x10, {0x0F00}).al(), otherMode == mode ? mode : 0x03);
        }
    }
    for (const char* plain : {"vga", "vesa"}) {
        Machine machine(pc::profileNamed(plain));
        for (auto [profile, mode] : chips) machine.videoBios().setMode(mode);
        EXPECT_FALSE(machine.adapter().showsGraphics()) << plain;
    }
}

// ---- Bank registers -------------------------------------------------------------------

// How a program selects 64 KB bank b on each chip, as the viewer's
// sequences do it.
using BankSelect = std::function<void(Machine&, uint8_t bank)>;

void selectParadise(Machine& m, uint8_t bank) {
    m.out(GraphicsIndex, 0x0F);
    m.out(GraphicsData, 0x05);
    m.out(GraphicsIndex, 0x09);
    m.out(GraphicsData, static_cast<uint8_t>(bank * 16));
}
void selectAti(Machine& m, uint8_t bank) {
    uint16_t port = m.memory().readWord({0xC000, 0x0010});
    m.out(port, 0xB2);
    uint8_t old = m.in(static_cast<uint16_t>(port + 1));
    m.out(port, 0xB2);
    m.out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>((old & 0xE1) | (bank * 2)));
}
void selectTrident(Machine& m, uint8_t bank) {
    m.out(GraphicsIndex, 0x06);
    uint8_t v = m.in(GraphicsData);
    m.out(GraphicsIndex, 0x06);
    m.out(GraphicsData, static_cast<uint8_t>(v | 0x04));
    m.out(SequencerIndex, 0x0B);
    m.in(SequencerData);
    m.out(SequencerIndex, 0x0E);
    m.out(SequencerData, static_cast<uint8_t>(bank ^ 0x02));
}
void selectEt4000(Machine& m, uint8_t bank) {
    m.out(0x3BF, 0x03);
    m.out(0x3D8, 0xA0);
    m.out(0x3CD, static_cast<uint8_t>((bank & 0x0F) * 17));
}
void selectOak(Machine& m, uint8_t bank) {
    m.out(0x3DE, 0x11);
    m.out(0x3DF, static_cast<uint8_t>((bank & 0x0F) * 17));
}
void selectVesaInt10(Machine& m, uint8_t bank, int shift) {
    EXPECT_EQ(interrupt(m, 0x10, {0x4F05, 0x0000, 0, static_cast<uint16_t>(bank << shift)}).ax, 0x004F);
}
void selectVesaFarCall(Machine& m, uint8_t bank, int shift) {
    std::vector<uint8_t> info = vbeCall(m, 0x4F01, 0x101).block;
    pc::FarPointer function{readWord(info, 0x0E), readWord(info, 0x0C)};
    pc::Registers r{0x4F05, 0x0000, 0, static_cast<uint16_t>(bank << shift)};
    m.callFar(function, r);
}

struct BankCase {
    const char* name;
    const char* profile;
    std::optional<uint8_t> biosMode;  // none: VBE 101h
    BankSelect select;
};

void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

class Banks : public testing::TestWithParam<BankCase> {
protected:
    Banks() : machine(pc::profileNamed(GetParam().profile)) {
        if (GetParam().biosMode) {
            machine.videoBios().setMode(*GetParam().biosMode);
        } else {
            EXPECT_EQ(interrupt(machine, 0x10, {0x4F02, 0x101}).ax, 0x004F);
        }
    }
    pc::EgaVga& adapter() { return *machine.egaVga(); }

    Machine machine;
};

// Bank b's bytes go to b x 64 KB + offset: the whole window, for every bank
// of the 512 KB, through a block store and single bytes alike; reading back
// through the window gives them again.
TEST_P(Banks, WindowShowsTheSelectedBank) {
    ASSERT_TRUE(adapter().showsGraphics());
    for (uint8_t bank = 0; bank < 8; ++bank) {
        GetParam().select(machine, bank);
        std::vector<uint8_t> bytes(0x10000);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + bank * 31 + (i >> 9));
        machine.writeBlock({0xA000, 0}, bytes.data(), 0xFFF0);
        for (uint32_t i = 0xFFF0; i < 0x10000; ++i) machine.writeByte({0xA000, static_cast<uint16_t>(i)}, bytes[i]);
        const uint8_t* landed = adapter().memory().data() + bank * 0x10000;
        ASSERT_EQ(std::memcmp(landed, bytes.data(), bytes.size()), 0) << "bank " << int(bank);
        std::vector<uint8_t> back(0x10000);
        machine.readBlock({0xA000, 0}, back.data(), 0x10000);
        EXPECT_EQ(back, bytes) << "bank " << int(bank);
        EXPECT_EQ(machine.readByte({0xA000, 0x1234}), bytes[0x1234]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chips, Banks,
    testing::Values(BankCase{"paradise", "paradise", 0x5F, selectParadise}, BankCase{"ati", "ati", 0x62, selectAti},
                    BankCase{"trident", "trident", 0x5D, selectTrident},
                    BankCase{"et4000", "et4000", 0x2E, selectEt4000}, BankCase{"oak", "oak", 0x53, selectOak},
                    BankCase{"vesa_int10", "vesa", std::nullopt, [](Machine& m, uint8_t b) { selectVesaInt10(m, b, 0); }},
                    BankCase{"vesa_far_call", "vesa", std::nullopt,
                             [](Machine& m, uint8_t b) { selectVesaFarCall(m, b, 0); }},
                    BankCase{"vesa_4k_int10", "vesa-4k", std::nullopt,
                             [](Machine& m, uint8_t b) { selectVesaInt10(m, b, 4); }},
                    BankCase{"vesa_4k_far_call", "vesa-4k", std::nullopt,
                             [](Machine& m, uint8_t b) { selectVesaFarCall(m, b, 4); }},
                    BankCase{"vesa_int10_only", "vesa-int10", std::nullopt,
                             [](Machine& m, uint8_t b) { selectVesaInt10(m, b, 0); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Sequences that miss a step put the byte elsewhere: where it lands shows
// which bank the chip really selected.
struct MisstepCase {
    const char* name;
    const char* profile;
    uint8_t biosMode;
    std::function<void(Machine&)> program;  // meant to select bank 3
    uint32_t landsAt;
};

void PrintTo(const MisstepCase& c, std::ostream* os) { *os << c.name; }

class Missteps : public testing::TestWithParam<MisstepCase> {};

TEST_P(Missteps, PutTheBytesInTheWrongPlace) {
    const MisstepCase& c = GetParam();
    Machine machine(pc::profileNamed(c.profile));
    if (c.biosMode) {
        machine.videoBios().setMode(c.biosMode);
    } else {
        interrupt(machine, 0x10, {0x4F02, 0x101});
    }
    c.program(machine);
    machine.writeByte({0xA000, 0x0100}, 0xA5);
    const auto& memory = machine.egaVga()->memory();
    EXPECT_EQ(memory[c.landsAt + 0x100], 0xA5);
    EXPECT_EQ(memory[3 * 0x10000 + 0x100], 0x00) << "bank 3 was not selected";
}

INSTANTIATE_TEST_SUITE_P(
    Chips, Missteps,
    testing::Values(
        // Locked after the mode set: the bank write is lost, bank 0 stays.
        MisstepCase{"paradise_without_unlock", "paradise", 0x5F,
                    [](Machine& m) {
                        m.out(GraphicsIndex, 0x09);
                        m.out(GraphicsData, 3 * 16);
                    },
                    0},
        // The register counts 4 KB: 3 is 12 KB.
        MisstepCase{"paradise_bank_not_scaled", "paradise", 0x5F,
                    [](Machine& m) {
                        m.out(GraphicsIndex, 0x0F);
                        m.out(GraphicsData, 0x05);
                        m.out(GraphicsIndex, 0x09);
                        m.out(GraphicsData, 3);
                    },
                    3 * 0x1000},
        // 3 unXORed is bank 1.
        MisstepCase{"trident_without_the_inverted_bit", "trident", 0x5D,
                    [](Machine& m) {
                        m.out(SequencerIndex, 0x0B);
                        m.in(SequencerData);
                        m.out(SequencerIndex, 0x0E);
                        m.out(SequencerData, 3);
                    },
                    1 * 0x10000},
        // Writing 0Bh selects the old register set, whose 0Eh has no bank.
        MisstepCase{"trident_in_the_old_register_set", "trident", 0x5D,
                    [](Machine& m) {
                        m.out(SequencerIndex, 0x0B);
                        m.out(SequencerData, 0x00);
                        m.out(SequencerIndex, 0x0E);
                        m.out(SequencerData, 3 ^ 0x02);
                    },
                    0},
        // The mode set closes the key again.
        MisstepCase{"et4000_without_the_key", "et4000", 0x2E, [](Machine& m) { m.out(0x3CD, 0x33); }, 0},
        // Oak's write bank is the high half.
        MisstepCase{"oak_read_bank_only", "oak", 0x53,
                    [](Machine& m) {
                        m.out(0x3DE, 0x11);
                        m.out(0x3DF, 0x03);
                    },
                    0},
        // A 4 KB granularity takes position 48 for bank 3; 3 is 12 KB.
        MisstepCase{"vesa_4k_position_not_scaled", "vesa-4k", 0,
                    [](Machine& m) {
                        interrupt(m, 0x10, {0x4F05, 0x0000, 0, 3});
                    },
                    3 * 0x1000}),
    [](const auto& tested) { return std::string(tested.param.name); });

// ET4000 and Oak read and write through separate banks.
TEST(SplitBanks, ReadsComeFromTheReadBank) {
    for (auto [profile, mode] : {std::pair{"et4000", uint8_t{0x2E}}, std::pair{"oak", uint8_t{0x53}}}) {
        SCOPED_TRACE(profile);
        Machine machine(pc::profileNamed(profile));
        machine.videoBios().setMode(mode);
        std::span<const uint8_t> planes = machine.egaVga()->memory();
        std::span memory(const_cast<uint8_t*>(planes.data()), planes.size());
        memory[2 * 0x10000 + 5] = 0x22;
        bool et4000 = std::string(profile) == "et4000";
        // Read bank 2, write bank 5.
        if (et4000) {
            selectEt4000(machine, 0);
            machine.out(0x3CD, 0x25);
        } else {
            machine.out(0x3DE, 0x11);
            machine.out(0x3DF, 0x52);
        }
        EXPECT_EQ(machine.readByte({0xA000, 5}), 0x22);
        machine.writeByte({0xA000, 6}, 0x55);
        EXPECT_EQ(memory[5 * 0x10000 + 6], 0x55);
        EXPECT_EQ(memory[2 * 0x10000 + 6], 0x00);
    }
}

// ATI keeps the other bits of B2h as written.
TEST(AtiBankRegister, KeepsItsOtherBits) {
    Machine machine(pc::profileNamed("ati"));
    machine.videoBios().setMode(0x62);
    machine.out(0x1CE, 0xB2);
    machine.out(0x1CF, 0xE1);
    selectAti(machine, 5);
    machine.out(0x1CE, 0xB2);
    EXPECT_EQ(machine.in(0x1CF), 0xE1 | 5 * 2);
    machine.writeByte({0xA000, 0}, 0x77);
    EXPECT_EQ(machine.egaVga()->memory()[5 * 0x10000], 0x77);
}

// ---- The VESA BIOS ------------------------------------------------------------------

TEST(VesaBios, ControllerInformationLeadsToItsModeList) {
    Machine machine(pc::profileNamed("vesa"));
    VbeAnswer answer = vbeCall(machine, 0x4F00);
    ASSERT_EQ(answer.ax, 0x004F);
    const std::vector<uint8_t>& block = answer.block;
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "VESA");
    EXPECT_EQ(block[0x20], 0) << "the block's reserved part cleared";
    EXPECT_EQ(block[256], 0xEE) << "nothing beyond the 256 bytes";
    EXPECT_EQ(readWord(block, 0x04), 0x0102);
    EXPECT_EQ(readWord(block, 0x12), 8) << "512 KB in 64 KB blocks";
    pc::FarPointer oem{readWord(block, 0x08), readWord(block, 0x06)};
    EXPECT_NE(machine.readByte(oem), 0) << "an OEM string";
    pc::FarPointer list{readWord(block, 0x10), readWord(block, 0x0E)};
    EXPECT_EQ(list.segment, 0xC000) << "in the video BIOS's own memory";
    std::vector<uint16_t> modes;
    for (uint16_t mode = 0; (mode = machine.memory().readWord(list.plus(static_cast<uint32_t>(modes.size() * 2)))) != 0xFFFF;)
        modes.push_back(mode);
    EXPECT_EQ(modes, std::vector<uint16_t>{0x0101});
}

struct VesaCase {
    const char* profile;
    uint16_t granularity;
    bool windowFunction;
};

void PrintTo(const VesaCase& c, std::ostream* os) { *os << c.profile; }

class VesaModeInfo : public testing::TestWithParam<VesaCase> {};

TEST_P(VesaModeInfo, DescribesMode101) {
    const VesaCase& c = GetParam();
    Machine machine(pc::profileNamed(c.profile));
    VbeAnswer answer = vbeCall(machine, 0x4F01, 0x101);
    ASSERT_EQ(answer.ax, 0x004F);
    const std::vector<uint8_t>& info = answer.block;
    EXPECT_EQ(readWord(info, 0x00) & 0x19, 0x19) << "supported, colour, graphics";
    EXPECT_EQ(info[0x02] & 0x07, 0x07) << "window A present, readable, writable";
    EXPECT_EQ(readWord(info, 0x04), c.granularity);
    EXPECT_EQ(readWord(info, 0x06), 64);
    EXPECT_EQ(readWord(info, 0x08), 0xA000);
    pc::FarPointer function{readWord(info, 0x0E), readWord(info, 0x0C)};
    if (c.windowFunction) {
        EXPECT_EQ(function.segment, 0xC000);
        EXPECT_EQ(machine.readByte(function), 0xCB) << "the far call returns";
    } else {
        EXPECT_EQ(function, (pc::FarPointer{0, 0}));
    }
    EXPECT_EQ(readWord(info, 0x10), 640);
    EXPECT_EQ(readWord(info, 0x12), 640);
    EXPECT_EQ(readWord(info, 0x14), 480);
    EXPECT_EQ(info[0x19], 8);
    EXPECT_EQ(info[0x1B], 4) << "packed pixels";
}

INSTANTIATE_TEST_SUITE_P(Profiles, VesaModeInfo,
                         testing::Values(VesaCase{"vesa", 64, true}, VesaCase{"vesa-4k", 4, true},
                                         VesaCase{"vesa-int10", 64, false}),
                         [](const auto& tested) { return testName(tested.param.profile); });

// A BIOS whose tables are wrong answers from them, while its window still
// moves in the chip's true steps; a mode list without its end runs on into
// the rest of the ROM.
TEST(VesaBios, AnswersFromItsTablesWhateverTheySay) {
    static constexpr uint16_t list[] = {0x0100, 0x0101};
    pc::VesaBiosSettings tables = *pc::profileNamed("vesa-4k").vesa;
    tables.modeList = list;
    tables.reportedGranularityKilobytes = 0;
    tables.yResolution = 350;
    pc::Profile profile = pc::profileNamed("vesa-4k");
    profile.vesa = &tables;
    Machine machine(profile);
    VbeAnswer controller = vbeCall(machine, 0x4F00);
    pc::FarPointer at{readWord(controller.block, 0x10), readWord(controller.block, 0x0E)};
    EXPECT_EQ(machine.memory().readWord(at), 0x0100);
    EXPECT_EQ(machine.memory().readWord(at.plus(2)), 0x0101);
    EXPECT_EQ(machine.memory().readWord(at.plus(4)), 0x0000) << "the ROM behind the list";
    VbeAnswer info = vbeCall(machine, 0x4F01, 0x101);
    EXPECT_EQ(readWord(info.block, 0x04), 0);
    EXPECT_EQ(readWord(info.block, 0x14), 350);
    interrupt(machine, 0x10, {0x4F02, 0x101});
    interrupt(machine, 0x10, {0x4F05, 0x0000, 0, 16});
    std::optional<pc::Screen> screen = machine.adapter().render();
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->height, 480) << "the mode is 640 by 480 whatever the table says";
    EXPECT_EQ(interrupt(machine, 0x10, {0x4F05, 0x0100, 0, 0}).dx, 16) << "4 KB steps";
}

TEST(VesaBios, FailsModesItLacks) {
    Machine machine(pc::profileNamed("vesa"));
    VbeAnswer unknown = vbeCall(machine, 0x4F01, 0x100);
    EXPECT_EQ(unknown.ax, 0x014F);
    EXPECT_EQ(unknown.block, std::vector<uint8_t>(257, 0xEE)) << "no block for a mode it lacks";
    EXPECT_EQ(interrupt(machine, 0x10, {0x4F02, 0x103}).ax, 0x014F);
    EXPECT_FALSE(machine.adapter().showsGraphics()) << "the mode stays as it was";
    EXPECT_EQ(interrupt(machine, 0x10, {0x4F05, 0x0001, 0, 2}).ax, 0x014F) << "window B";
}

// Without a VESA BIOS each function leaves AX as it went in.
TEST(VesaBios, AbsentLeavesTheRegisters) {
    for (const char* profile : {"vga", "et4000", "ega", "cga"}) {
        SCOPED_TRACE(profile);
        Machine machine(pc::profileNamed(profile));
        VbeAnswer controller = vbeCall(machine, 0x4F00);
        EXPECT_EQ(controller.ax, 0x4F00);
        EXPECT_EQ(controller.block, std::vector<uint8_t>(257, 0xEE)) << "nothing filled";
        EXPECT_EQ(vbeCall(machine, 0x4F01, 0x101).ax, 0x4F01);
        EXPECT_EQ(interrupt(machine, 0x10, {0x4F02, 0x101}).ax, 0x4F02);
        EXPECT_FALSE(machine.adapter().showsGraphics());
        pc::Registers window = interrupt(machine, 0x10, {0x4F05, 0x0000, 0, 1});
        EXPECT_EQ(window.ax, 0x4F05);
        EXPECT_EQ(window.dx, 1);
    }
}

TEST(VesaBios, WindowPositionReadsBackInGranularityUnits) {
    Machine machine(pc::profileNamed("vesa-4k"));
    interrupt(machine, 0x10, {0x4F02, 0x101});
    interrupt(machine, 0x10, {0x4F05, 0x0000, 0, 48});
    pc::Registers get = interrupt(machine, 0x10, {0x4F05, 0x0100, 0, 0});
    EXPECT_EQ(get.ax, 0x004F);
    EXPECT_EQ(get.dx, 48);
}

TEST(FarCall, WhereNoCodeIsFaults) {
    Machine machine(pc::profileNamed("vesa-int10"));
    pc::Registers r{0x4F05, 0, 0, 1};
    EXPECT_THROW(machine.callFar({0xC000, 0x0130}, r), pc::MachineFault);
}

// ---- Counting bank switches ---------------------------------------------------------

TEST(BankSwitches, CountTheProgramsBankProgrammingOnly) {
    Machine et4000(pc::profileNamed("et4000"));
    et4000.videoBios().setMode(0x2E);
    EXPECT_EQ(et4000.record().bankSwitches, 0u) << "the BIOS's own reset";
    for (uint8_t bank = 0; bank < 5; ++bank) selectEt4000(et4000, bank);
    EXPECT_EQ(et4000.record().bankSwitches, 5u) << "the key writes are not bank writes";
    et4000.io().out(0x3CD, 0x11);
    EXPECT_EQ(et4000.record().bankSwitches, 5u) << "uncharged BIOS access";

    Machine paradise(pc::profileNamed("paradise"));
    paradise.videoBios().setMode(0x5F);
    paradise.out(GraphicsIndex, 0x09);
    paradise.out(GraphicsData, 0x10);
    EXPECT_EQ(paradise.record().bankSwitches, 0u) << "a locked write programs nothing";
    selectParadise(paradise, 1);
    EXPECT_EQ(paradise.record().bankSwitches, 1u);

    Machine vesa(pc::profileNamed("vesa"));
    interrupt(vesa, 0x10, {0x4F02, 0x101});
    selectVesaInt10(vesa, 1, 0);
    selectVesaFarCall(vesa, 2, 0);
    interrupt(vesa, 0x10, {0x4F05, 0x0100, 0, 0});
    EXPECT_EQ(vesa.record().bankSwitches, 2u) << "reading the position moves nothing";
}

// ---- The screen -----------------------------------------------------------------------

uint32_t dacColour(uint8_t r, uint8_t g, uint8_t b) {
    auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return level(r) << 16 | level(g) << 8 | level(b);
}

// Pixel (x, y) is byte 640 y + x of video memory, its colour the DAC entry's.
TEST(PackedScreen, RendersAllOfVideoMemoryThroughTheDac) {
    for (auto [profile, mode] : {std::pair{"oak", 0x53}, std::pair{"vesa", 0x101}}) {
        SCOPED_TRACE(profile);
        Machine machine(pc::profileNamed(profile));
        if (mode == 0x101) {
            interrupt(machine, 0x10, {0x4F02, 0x101});
        } else {
            machine.videoBios().setMode(static_cast<uint8_t>(mode));
        }
        for (int n = 0; n < 256; ++n) {
            auto red = static_cast<uint16_t>(n & 0x3F), green = static_cast<uint16_t>((n >> 2) & 0x3F),
                 blue = static_cast<uint16_t>(63 - (n & 0x3F));
            interrupt(machine, 0x10, {0x1010, static_cast<uint16_t>(n), static_cast<uint16_t>(green << 8 | blue),
                                      static_cast<uint16_t>(red << 8)});
        }
        std::span<const uint8_t> planes = machine.egaVga()->memory();
        std::span memory(const_cast<uint8_t*>(planes.data()), planes.size());
        auto pattern = [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 5 + (x * y >> 6)); };
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) memory[y * 640 + x] = pattern(x, y);
        auto screen = machine.adapter().render();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->width, 640);
        ASSERT_EQ(screen->height, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                uint8_t n = pattern(x, y);
                ASSERT_EQ(screen->at(x, y), dacColour(n & 0x3F, (n >> 2) & 0x3F, 63 - (n & 0x3F))) << x << "," << y;
            }
    }
}

// Mode 13h on a super VGA keeps the IBM layout its programs expect.
TEST(PackedScreen, Mode13hStaysAsOnTheVga) {
    Machine machine(pc::profileNamed("et4000"));
    machine.videoBios().setMode(0x13);
    machine.writeByte({0xA000, 321}, 0x0F);
    auto& vga = *machine.egaVga();
    EXPECT_EQ(vga.planeByte(1, 320), 0x0F);
    EXPECT_EQ(machine.adapter().render()->at(1, 1), 0xFFFFFFu);
}

}  // namespace
