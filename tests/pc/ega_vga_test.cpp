// The EGA/VGA register and memory model, driven through its ports and video
// memory as a program would, checked against the hardware's rules.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "pc/adapters/ega_vga.h"
#include "pc/adapters/vga_ports.h"
#include "pc/machine/machine.h"

namespace {

using namespace pc::vga_ports;

class EgaVgaTest : public testing::Test {
protected:
    explicit EgaVgaTest(const char* profile = "vga") : machine(pc::profileNamed(profile)) {}

    pc::EgaVga& adapter() { return *machine.egaVga(); }
    void out(uint16_t port, uint8_t value) { machine.io().out(port, value); }
    uint8_t in(uint16_t port) { return machine.io().in(port); }
    void poke(uint32_t linear, uint8_t value) { machine.memory().write(linear, value); }
    uint8_t peek(uint32_t linear) { return machine.memory().read(linear); }
    void mapMask(uint8_t planes) {
        out(SequencerIndex, 0x02);
        out(SequencerData, planes);
    }
    void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        out(DacWriteIndex, index);
        out(DacData, r);
        out(DacData, g);
        out(DacData, b);
    }
    // The attribute controller's data written after an index, the flip-flop
    // first put back to "index" by reading input status 1.
    void setAttribute(uint8_t index, uint8_t value) {
        in(ColourCrtc.status);
        out(Attribute, index);
        out(Attribute, value);
        out(Attribute, 0x20);
    }

    pc::Machine machine;
};

class EgaTest : public EgaVgaTest {
protected:
    EgaTest() : EgaVgaTest("ega") {}
};

// ---- Memory ------------------------------------------------------------------------

TEST_F(EgaVgaTest, MapMaskChoosesThePlanesAWriteReaches) {
    machine.videoBios().setMode(0x12);
    for (uint8_t mask = 0; mask < 16; ++mask) {
        uint16_t offset = static_cast<uint16_t>(0x100 + mask);
        mapMask(mask);
        poke(0xA0000 + offset, 0xA5);
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(adapter().planeByte(plane, offset), (mask >> plane) & 1 ? 0xA5 : 0x00)
                << "mask " << int(mask) << " plane " << plane;
    }
}

TEST_F(EgaVgaTest, ReadMapSelectChoosesThePlaneARead) {
    machine.videoBios().setMode(0x12);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        mapMask(static_cast<uint8_t>(1 << plane));
        poke(0xA0000 + 0x20, static_cast<uint8_t>(0x10 + plane));
    }
    for (uint8_t plane = 0; plane < 4; ++plane) {
        out(GraphicsIndex, 0x04);
        out(GraphicsData, plane);
        EXPECT_EQ(peek(0xA0000 + 0x20), 0x10 + plane);
    }
}

// Mode 13h: byte n of A000h lands in plane n mod 4, at n rounded down to 4.
TEST_F(EgaVgaTest, ChainFourSpreadsConsecutiveBytesOverThePlanes) {
    machine.videoBios().setMode(0x13);
    for (uint16_t n = 0; n < 8; ++n) poke(0xA0000 + 0x40 + n, static_cast<uint8_t>(0x80 + n));
    for (uint16_t n = 0; n < 8; ++n) {
        uint16_t at = 0x40 + n;
        EXPECT_EQ(adapter().planeByte(at & 3, static_cast<uint16_t>(at & ~3)), 0x80 + n);
        EXPECT_EQ(peek(0xA0000 + at), 0x80 + n);
    }
}

// Write mode 0 rotates the byte right by 3CEh index 3's bits 0-2 before the
// function (bits 3-4) combines it with the latches. The latches hold FFh,
// 0Fh, F0h, 00h in planes 0-3; each expected plane is worked out by hand.
struct RotateCase {
    const char* name;
    uint8_t rotateFunction;
    uint8_t value;
    std::array<uint8_t, 4> planes;
};

class DataRotate : public EgaVgaTest, public testing::WithParamInterface<RotateCase> {
protected:
    static constexpr uint32_t At = 0xA0000 + 0x40;

    void setRotateFunction(uint8_t value) {
        out(GraphicsIndex, 0x03);
        out(GraphicsData, value);
    }
    // The latches' bytes stored plainly, read back, then the case's rotate
    // and function set.
    void loadLatches() {
        const uint8_t latches[4] = {0xFF, 0x0F, 0xF0, 0x00};
        setRotateFunction(0x00);
        for (int p = 0; p < 4; ++p) {
            mapMask(static_cast<uint8_t>(1 << p));
            poke(At, latches[p]);
        }
        mapMask(0x0F);
        peek(At);
        setRotateFunction(GetParam().rotateFunction);
    }
    void expectPlanes(uint32_t linear, const char* path) {
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(adapter().planeByte(p, linear - 0xA0000), GetParam().planes[p])
                << path << ", plane " << p << " at " << std::hex << linear;
    }
};

TEST_P(DataRotate, TurnsTheByteBeforeTheFunction) {
    machine.videoBios().setMode(0x12);
    loadLatches();
    poke(At, GetParam().value);
    expectPlanes(At, "a byte");

    loadLatches();
    const uint8_t block[3] = {GetParam().value, GetParam().value, GetParam().value};
    machine.memory().write(At, block, 3);
    for (uint32_t i = 0; i < 3; ++i) expectPlanes(At + i, "a block");
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DataRotate,
    testing::Values(RotateCase{"None", 0x00, 0x81, {0x81, 0x81, 0x81, 0x81}},
                    RotateCase{"ByOne", 0x01, 0x81, {0xC0, 0xC0, 0xC0, 0xC0}},
                    RotateCase{"ByThree", 0x03, 0x81, {0x30, 0x30, 0x30, 0x30}},
                    RotateCase{"ByFourSwapsNibbles", 0x04, 0x12, {0x21, 0x21, 0x21, 0x21}},
                    RotateCase{"BySeven", 0x07, 0x81, {0x03, 0x03, 0x03, 0x03}},
                    RotateCase{"ByTwoThenAnd", 0x0A, 0x81, {0x60, 0x00, 0x60, 0x00}},     // 60h & latch
                    RotateCase{"ByFiveThenOr", 0x15, 0x81, {0xFF, 0x0F, 0xFC, 0x0C}},     // 0Ch | latch
                    RotateCase{"ByOneThenXor", 0x19, 0x81, {0x3F, 0xCF, 0x30, 0xC0}}),  // C0h ^ latch
    [](const auto& tested) { return std::string(tested.param.name); });

// The detection's test pattern at A000h reads back only where a graphics
// mode maps memory there: the EGA and VGA BIOSes put text at B800h, so in
// the start-up text mode nothing answers at A000h on any adapter.
struct ProbeCase {
    const char* profile;
    std::optional<uint8_t> mode;  // set before the probe; none: the start-up mode
    bool answers;
};

class VideoMemoryProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(VideoMemoryProbe, SixteenAlternatingWordsAtA000) {
    pc::Machine machine(pc::profileNamed(GetParam().profile));
    if (GetParam().mode) machine.videoBios().setMode(*GetParam().mode);
    bool allReadBack = true, allFloating = true;
    uint16_t value = 0xFF00;
    for (uint16_t offset = 0; offset < 32; offset += 2) {
        machine.memory().writeWord({0xA000, offset}, value);
        uint16_t back = machine.memory().readWord({0xA000, offset});
        allReadBack &= back == value;
        allFloating &= back == 0xFFFF;
        value = static_cast<uint16_t>(~value);
    }
    EXPECT_EQ(allReadBack, GetParam().answers);
    EXPECT_EQ(allFloating, !GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VideoMemoryProbe,
                         testing::Values(ProbeCase{"vga", std::nullopt, false}, ProbeCase{"ega", std::nullopt, false},
                                         ProbeCase{"vesa", std::nullopt, false}, ProbeCase{"vga", 0x12, true},
                                         ProbeCase{"ega", 0x10, true}, ProbeCase{"cga", std::nullopt, false},
                                         ProbeCase{"mda", std::nullopt, false},
                                         ProbeCase{"hercules", std::nullopt, false}),
                         [](const auto& tested) {
                             std::string name = tested.param.profile;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name + (tested.param.mode ? "_graphics" : "_text");
                         });

// The text the BIOS clears the screen to lies at B800h, through odd/even.
TEST_F(EgaVgaTest, StartUpTextModeMapsMemoryAtB800) {
    EXPECT_EQ(adapter().registers().graphics[6], 0x0E);
    EXPECT_EQ(machine.memory().readWord({0xB800, 0}), 0x0720);
    EXPECT_EQ(adapter().planeByte(0, 0), 0x20) << "character in plane 0";
    EXPECT_EQ(adapter().planeByte(1, 0), 0x07) << "attribute in plane 1";
}

// ---- Registers -----------------------------------------------------------------------

// Index, data, index, data on 3C0h; reading 3DAh puts the flip-flop back to
// index wherever it stood.
TEST_F(EgaVgaTest, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
    in(ColourCrtc.status);
    out(Attribute, 0x01);
    out(Attribute, 0x11);
    out(Attribute, 0x02);
    out(Attribute, 0x22);
    EXPECT_EQ(adapter().registers().attribute[1], 0x11);
    EXPECT_EQ(adapter().registers().attribute[2], 0x22);

    out(Attribute, 0x03);  // an index; the flip-flop now expects data
    in(ColourCrtc.status);         // back to index
    out(Attribute, 0x24);  // so this is an index (with palette address source)
    out(Attribute, 0x3F);  // and this the data of register 4
    EXPECT_EQ(adapter().registers().attribute[3], 0x03) << "register 3 untouched (the mode's value)";
    EXPECT_EQ(adapter().registers().attribute[4], 0x3F);
    EXPECT_EQ(in(Attribute), 0x24);
    EXPECT_EQ(in(AttributeRead), 0x3F);
}

TEST_F(EgaVgaTest, DacTakesRedGreenBlueAndMovesToTheNextEntry) {
    setDac(200, 1, 2, 3);
    out(DacData, 4);
    out(DacData, 5);
    out(DacData, 0x7F);  // 6 bits kept
    out(DacReadIndex, 200);
    const uint8_t expected[] = {1, 2, 3, 4, 5, 0x3F};
    for (uint8_t v : expected) EXPECT_EQ(in(DacData), v);
}

// The retrace wait chooses its status port from misc output bit 0.
TEST_F(EgaVgaTest, MiscOutputReadsBackOnTheVgaOnly) {
    EXPECT_EQ(in(MiscRead) & 1, 1) << "colour text mode at start";
    pc::Machine ega(pc::profileNamed("ega"));
    EXPECT_EQ(ega.io().in(MiscRead), 0xFF);
}

TEST_F(EgaVgaTest, CrtcMovesWithTheAddressingBitOfMiscOutput) {
    out(MiscWrite, 0x66);  // monochrome addressing: CRTC at 3B4h
    out(MonochromeCrtc.index, 0x13);
    out(MonochromeCrtc.data, 0x55);
    EXPECT_EQ(adapter().registers().crtc[0x13], 0x55);
    out(ColourCrtc.index, 0x13);
    out(ColourCrtc.data, 0x11);
    EXPECT_EQ(adapter().registers().crtc[0x13], 0x55) << "3D5h is not decoded then";
}

// ---- Screen ----------------------------------------------------------------------------

struct ModeGeometry {
    const char* profile;
    uint8_t mode;
    int width, height;
};

class ScreenGeometry : public testing::TestWithParam<ModeGeometry> {};

TEST_P(ScreenGeometry, ComesFromTheRegisters) {
    pc::Machine machine(pc::profileNamed(GetParam().profile));
    machine.videoBios().setMode(GetParam().mode);
    auto screen = machine.adapter().render();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, GetParam().width);
    EXPECT_EQ(screen->height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenGeometry,
                         testing::Values(ModeGeometry{"vga", 0x12, 640, 480}, ModeGeometry{"vga", 0x13, 320, 200},
                                         ModeGeometry{"vga", 0x10, 640, 350}, ModeGeometry{"vga", 0x06, 640, 200},
                                         ModeGeometry{"ega", 0x10, 640, 350}, ModeGeometry{"ega", 0x06, 640, 200}),
                         [](const auto& tested) {
                             return std::string(tested.param.profile) + "_mode" + std::to_string(tested.param.mode);
                         });

TEST_F(EgaVgaTest, TextModeIsNotRendered) {
    EXPECT_FALSE(machine.adapter().render());
    EXPECT_FALSE(machine.adapter().showsGraphics());
}

// Mode 12h with the BIOS colours: pixel 0 colour 15 (all planes), pixel 1
// colour 6 (planes 1 and 2, brown: DAC entry 14h), pixel 2 colour 1.
TEST_F(EgaVgaTest, SixteenColourPixelsGoThroughPaletteAndDac) {
    machine.videoBios().setMode(0x12);
    const uint8_t planes[4] = {0x80 | 0x20, 0x80 | 0x40, 0x80 | 0x40, 0x80};
    for (int p = 0; p < 4; ++p) {
        mapMask(static_cast<uint8_t>(1 << p));
        poke(0xA0000 + 80 * 3, planes[p]);  // line 3
    }
    auto screen = machine.adapter().render();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->at(0, 3), 0xFFFFFFu);
    EXPECT_EQ(screen->at(1, 3), 0xAA5500u);
    EXPECT_EQ(screen->at(2, 3), 0x0000AAu);
    EXPECT_EQ(screen->at(3, 3), 0x000000u);
    EXPECT_EQ(screen->at(0, 2), 0x000000u);

    setDac(0x3F, 63, 32, 1);  // colour 15's DAC entry: 6-bit v -> (v << 2) | (v >> 4)
    setAttribute(1, 0x3F);    // colour 1 shows DAC entry 3Fh as well
    screen = machine.adapter().render();
    EXPECT_EQ(screen->at(0, 3), 0xFF8204u);
    EXPECT_EQ(screen->at(2, 3), 0xFF8204u);

    out(DacPixelMask, 0x0F);  // pixel mask: entry 3Fh becomes 0Fh, the BIOS's rgbRGB 001111
    screen = machine.adapter().render();
    EXPECT_EQ(screen->at(0, 3), 0xAAAAFFu);
}

// Mode 13h: a byte is a DAC index; the BIOS's default DAC has the CGA
// colours, a grey ramp and hue rings.
TEST_F(EgaVgaTest, ChainedBytesShowTheirDacEntries) {
    machine.videoBios().setMode(0x13);
    const std::pair<uint8_t, uint32_t> pixels[] = {
        {0x04, 0xAA0000}, {0x06, 0xAA5500}, {0x0F, 0xFFFFFF}, {0x1F, 0xFFFFFF},
        {0x20, 0x0000FF}, {0x28, 0xFF0000}, {0x2C, 0xFFFF00}, {0xFF, 0x000000},
    };
    for (uint32_t i = 0; i < std::size(pixels); ++i) poke(0xA0000 + 320 * 5 + i, pixels[i].first);
    setDac(0xFF, 0x10, 0x20, 0x30);
    auto screen = machine.adapter().render();
    ASSERT_TRUE(screen);
    for (size_t i = 0; i + 1 < std::size(pixels); ++i)
        EXPECT_EQ(screen->at(static_cast<int>(i), 5), pixels[i].second) << "entry " << int(pixels[i].first);
    EXPECT_EQ(screen->at(7, 5), 0x4182C3u);

    out(DacPixelMask, 0x0F);  // pixel mask: FFh shows entry 0Fh
    EXPECT_EQ(machine.adapter().render()->at(7, 5), 0xFFFFFFu);
}

// The EGA's 6-bit colour rgbRGB: each channel 55h x (2 x primary + secondary).
TEST_F(EgaTest, PaletteRegistersGiveSixBitColours) {
    machine.videoBios().setMode(0x10);
    mapMask(0x01);
    poke(0xA0000, 0xFF);  // pixels 0-7 of line 0: colour 1
    const std::pair<uint8_t, uint32_t> colours[] = {
        {0x01, 0x0000AA}, {0x08, 0x000055}, {0x14, 0xAA5500}, {0x38, 0x555555}, {0x39, 0x5555FF}, {0x3F, 0xFFFFFF},
    };
    for (auto [value, rgb] : colours) {
        setAttribute(1, value);
        EXPECT_EQ(machine.adapter().render()->at(4, 0), rgb) << "colour " << int(value);
    }
}

// Writing the index without the palette address source bit blanks the
// screen until the bit is set again.
TEST_F(EgaTest, PaletteAddressSourceClearBlanksTheScreen) {
    machine.videoBios().setMode(0x10);
    mapMask(0x0F);
    poke(0xA0000, 0xFF);
    in(ColourCrtc.status);
    out(Attribute, 0x01);
    EXPECT_EQ(machine.adapter().render()->at(0, 0), 0u);
    out(Attribute, 0x3F);
    out(Attribute, 0x20);
    EXPECT_EQ(machine.adapter().render()->at(0, 0), 0xFFFFFFu);
}

}  // namespace
