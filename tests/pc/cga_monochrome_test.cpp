// Status ports and retrace timing of every adapter, and the CGA and
// Hercules graphics screens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/machine/machine.h"
#include "support/hercules.h"

namespace {

using pc::Nanoseconds;

// Samples a status bit every 20 us for one virtual second.
struct BitTrace {
    int risingEdges = 0;
    double shareSet = 0;
};

BitTrace traceBit(pc::Machine& machine, uint16_t port, uint8_t bit) {
    const Nanoseconds step = pc::microseconds(20), span = pc::seconds(1);
    int samples = 0, set = 0;
    bool last = machine.io().in(port) & bit;
    BitTrace trace;
    for (Nanoseconds t = 0; t < span; t += step) {
        machine.spend(step);
        bool now = machine.io().in(port) & bit;
        trace.risingEdges += now && !last;
        set += now;
        ++samples;
        last = now;
    }
    trace.shareSet = static_cast<double>(set) / samples;
    return trace;
}

struct RetraceCase {
    const char* profile;
    uint16_t port;
    uint8_t bit;
    bool setDuringRetrace;
    int framesPerSecond;
};

class Retrace : public testing::TestWithParam<RetraceCase> {};

// One retrace a frame, a few percent of the frame long.
TEST_P(Retrace, FollowsTheFrameRate) {
    const RetraceCase& c = GetParam();
    pc::Machine machine(pc::profileNamed(c.profile));
    BitTrace trace = traceBit(machine, c.port, c.bit);
    EXPECT_NEAR(trace.risingEdges, c.framesPerSecond, 1);
    double retraceShare = c.setDuringRetrace ? trace.shareSet : 1.0 - trace.shareSet;
    EXPECT_GT(retraceShare, 0.01);
    EXPECT_LT(retraceShare, 0.10);
}

INSTANTIATE_TEST_SUITE_P(Adapters, Retrace,
                         testing::Values(RetraceCase{"vga", 0x3DA, 0x08, true, 70},
                                         RetraceCase{"ega", 0x3DA, 0x08, true, 60},
                                         RetraceCase{"cga", 0x3DA, 0x08, true, 60},
                                         RetraceCase{"hercules", 0x3BA, 0x80, false, 50}),
                         [](const auto& tested) { return std::string(tested.param.profile); });

TEST(MonochromeStatus, MdaNeverSetsBit7) {
    pc::Machine machine(pc::profileNamed("mda"));
    BitTrace trace = traceBit(machine, 0x3BA, 0x80);
    EXPECT_EQ(trace.shareSet, 0.0);
}

// ---- One-bit graphics -----------------------------------------------------------

struct BankCase {
    const char* profile;
    void (*enterGraphics)(pc::Machine&);
    uint32_t memoryBase;
    int width, height;
    std::vector<std::pair<int, uint16_t>> lines;  // line y and where it starts
    int untouchedLine;
    uint16_t modeControlPort;
    uint8_t graphicsWithVideoOff;
    uint32_t lit;  // a lit dot's light
};

void PrintTo(const BankCase& c, std::ostream* os) { *os << c.profile; }

class GraphicsBanks : public testing::TestWithParam<BankCase> {};

// Two bytes hold dots 0-15 of a line, the high bit leftmost.
TEST_P(GraphicsBanks, InterleaveTheLines) {
    const BankCase& c = GetParam();
    pc::Machine machine(pc::profileNamed(c.profile));
    c.enterGraphics(machine);
    for (auto [y, offset] : c.lines) machine.memory().write(c.memoryBase + offset + 1, 0x81);
    auto screen = machine.adapter().render();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, c.width);
    ASSERT_EQ(screen->height, c.height);
    for (auto [y, offset] : c.lines) {
        EXPECT_EQ(screen->at(8, y), c.lit) << "line " << y;
        EXPECT_EQ(screen->at(15, y), c.lit) << "line " << y;
        EXPECT_EQ(screen->at(7, y), 0u) << "line " << y;
        EXPECT_EQ(screen->at(9, y), 0u) << "line " << y;
    }
    EXPECT_EQ(screen->at(8, c.untouchedLine), 0u);

    machine.io().out(c.modeControlPort, c.graphicsWithVideoOff);
    screen = machine.adapter().render();
    ASSERT_TRUE(screen) << "still graphics";
    EXPECT_EQ(screen->width, c.width);
    for (auto [y, offset] : c.lines) EXPECT_EQ(screen->at(8, y), 0u) << "video off, line " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, GraphicsBanks,
    testing::Values(
        // Mode 06h: even lines from B800:0000, odd ones from B800:2000, 80 bytes each.
        BankCase{"cga", [](pc::Machine& m) { m.videoBios().setMode(0x06); }, 0xB8000, 640, 200,
                 {{0, 0}, {1, 0x2000}, {2, 80}, {199, 0x3EF0}}, 3, 0x3D8, 0x12, 0xFFFFFF},
        // Line y lies at 2000h x (y mod 4) + 90 x (y div 4). The Hercules card
        // drives no intensity in graphics: the monitor's normal grey.
        BankCase{"hercules", [](pc::Machine& m) { testsupport::programHerculesGraphics(m, 0x01); }, 0xB0000, 720, 348,
                 {{0, 0x0000}, {1, 0x2000}, {3, 0x6000}, {4, 90}, {347, 0x7E3C}}, 2, 0x3B8, 0x02, 0xAAAAAA}),
    [](const auto& tested) { return std::string(tested.param.profile); });

class HerculesTest : public testing::Test {
protected:
    HerculesTest() : machine(pc::profileNamed("hercules")) {}

    void out(uint16_t port, uint8_t value) { machine.io().out(port, value); }
    void programGraphics(uint8_t configuration) { testsupport::programHerculesGraphics(machine, configuration); }

    pc::Machine machine;
};

// Page 1 (mode control bit 7) shows B8000h; the start address counts words.
TEST_F(HerculesTest, PageAndStartAddressMoveTheScreen) {
    programGraphics(0x03);
    machine.memory().write(0xB8000 + 10, 0x80);
    out(0x3B8, 0x8A);
    EXPECT_EQ(machine.adapter().render()->at(80, 0), 0xAAAAAAu);
    out(0x3B4, 12);
    out(0x3B5, 0x00);
    out(0x3B4, 13);
    out(0x3B5, 0x05);
    EXPECT_EQ(machine.adapter().render()->at(0, 0), 0xAAAAAAu);
    EXPECT_EQ(machine.adapter().render()->at(80, 0), 0u);
}

TEST_F(HerculesTest, ConfigurationSwitchGuardsGraphicsAndPageOne) {
    programGraphics(0x00);
    EXPECT_FALSE(machine.adapter().showsGraphics()) << "graphics not allowed";
    machine.memory().write(0xB8000, 0x12);
    EXPECT_EQ(machine.memory().read(0xB8000), 0xFF) << "page 1 not decoded";

    programGraphics(0x03);
    EXPECT_TRUE(machine.adapter().showsGraphics());
    machine.memory().write(0xB8000, 0x12);
    EXPECT_EQ(machine.memory().read(0xB8000), 0x12);
}

TEST(Mda, HasNoGraphicsAndRepeatsItsFourKilobytes) {
    pc::Machine machine(pc::profileNamed("mda"));
    machine.io().out(0x3BF, 0x03);
    machine.io().out(0x3B8, 0x0A);
    EXPECT_FALSE(machine.adapter().showsGraphics());
    machine.memory().write(0xB0010, 0x5A);
    EXPECT_EQ(machine.memory().read(0xB1010), 0x5A);
}

TEST(Cga, RepeatsItsSixteenKilobytes) {
    pc::Machine machine(pc::profileNamed("cga"));
    machine.memory().write(0xB8010, 0x5A);
    EXPECT_EQ(machine.memory().read(0xBC010), 0x5A);
}

}  // namespace
