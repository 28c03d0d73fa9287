// What a timed wait and its fades meet on the simulated PC: the timer tick
// reaching the program's own INT 1Ch handler, keys typed at their times, the
// keys left in the buffer, and the fade steps counted at the DAC.
#include <gtest/gtest.h>

#include "mz_files.h"
#include "pc/adapters/vga_ports.h"
#include "pc/machine/machine.h"
#include "pc/run.h"
#include "services.h"

namespace {

using namespace pc::vga_ports;
using pc::Nanoseconds;

constexpr double TickSeconds = 65536.0 / 1193182.0;

// ---- Ticks and keys against a handler of the test's own -----------------------------

class OwnTickHandler : public testing::Test {
protected:
    OwnTickHandler() : machine(pc::profileNamed("vga")) {}

    // Hooks INT 1Ch with a handler that, like the viewer's, turns interrupts
    // on first; its first call then runs for `firstCallTime` of virtual time.
    void hook(Nanoseconds firstCallTime) {
        machine.defineRoutine(handler, pc::Machine::Return::Iret, [this, firstCallTime](pc::Registers&) {
            ++depth;
            deepest = std::max(deepest, depth);
            calls.push_back(machine.now());
            machine.enableInterrupts();
            Nanoseconds end = machine.now() + (calls.size() == 1 ? firstCallTime : 0);
            while (machine.now() < end) machine.finishOperation(pc::microseconds(10));
            keySeen.push_back(pctest::checkKey(machine).has_value());
            --depth;
        });
        pctest::setVector(machine, 0x1C, handler);
    }

    pc::Machine machine;
    pc::FarPointer handler{0x2000, 0x0400};
    std::vector<Nanoseconds> calls;
    int depth = 0, deepest = 0;
    std::vector<bool> keySeen;  // by each call as it ended
};

// Idling jumps from tick to tick: each call lands just after its tick.
TEST_F(OwnTickHandler, IdlingReachesTheHandlerAtEveryTick) {
    hook(0);
    for (int n = 0; n < 90; ++n) machine.idleUntilInterrupt();
    ASSERT_EQ(calls.size(), 90u);
    for (size_t n = 0; n < calls.size(); ++n) {
        Nanoseconds tick = pc::timerTickTime(n + 1);
        EXPECT_GE(calls[n], tick);
        EXPECT_LT(calls[n], tick + pc::microseconds(50)) << "tick " << n + 1;
    }
    EXPECT_NEAR(pc::toSeconds(machine.now()), 90 * TickSeconds, 0.001) << "a /W5 wait's 90 ticks";
}

// The controller passes nothing below the timer until the BIOS's INT 08h
// has acknowledged it: a handler that enables interrupts and runs past the
// next tick is not entered again, sees no key typed meanwhile, and the
// ticks it overran beyond one are lost.
TEST_F(OwnTickHandler, HandlerThatEnablesInterruptsIsNotInterruptedByTicksOrKeys) {
    hook(pc::milliseconds(130));  // from tick 1 past ticks 2 and 3
    machine.typist().load({{0x2D78, 0.080}});
    machine.idleUntilInterrupt();
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(calls.size(), 2u) << "the held tick follows as the first ends";
    EXPECT_EQ(keySeen, (std::vector<bool>{false, true})) << "the key typed while the timer was in service "
                                                            "arrived as its interrupt ended";
    EXPECT_NEAR(pc::toSeconds(calls[1] - calls[0]), 0.130, 0.001);
    machine.idleUntilInterrupt();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(pc::toSeconds(calls[2]), 4 * TickSeconds, 0.001) << "then tick 4";
    EXPECT_EQ(pctest::readTickCount(machine), 3u) << "one of the overrun ticks was lost";
}

TEST_F(OwnTickHandler, IdlingWithInterruptsOffRunsIntoTheTimeLimit) {
    hook(0);
    machine.disableInterrupts();
    EXPECT_THROW(machine.idleUntilInterrupt(), pc::MachineFault);
    EXPECT_TRUE(calls.empty());
}

// ---- Fade steps as the DAC sees them ------------------------------------------------

// What the program does, in order: port writes, a store to video memory,
// the start and end of its wait.
struct Step {
    enum Kind { Out, VideoStore, WaitBegins, WaitEnds } kind;
    uint16_t port = 0;
    uint8_t value = 0;
};

Step out(uint16_t port, uint8_t value) { return {Step::Out, port, value}; }
const Step draw{Step::VideoStore}, waitBegins{Step::WaitBegins}, waitEnds{Step::WaitEnds};

// A palette load of two entries: pixel mask FFh, index, six components.
std::vector<Step> load(uint8_t mask = 0xFF) {
    std::vector<Step> steps{out(DacPixelMask, mask), out(DacWriteIndex, 0)};
    for (int i = 0; i < 6; ++i) steps.push_back(out(DacData, 0x20));
    return steps;
}

struct FadeCase {
    const char* name;
    std::vector<std::vector<Step>> program;
    uint64_t fadeIn, fadeOut;
};

class FadeSteps : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeSteps, AreTheLoadsAfterDrawingAndAfterTheWait) {
    pc::Machine machine(pc::profileNamed("vga"));
    machine.videoBios().setMode(0x13);
    for (const auto& part : GetParam().program)
        for (const Step& s : part) {
            switch (s.kind) {
                case Step::Out: machine.out(s.port, s.value); break;
                case Step::VideoStore: machine.writeByte({0xA000, 0x0010}, 7); break;
                case Step::WaitBegins: machine.waitBegins(); break;
                case Step::WaitEnds: machine.waitEnds(); break;
            }
        }
    const pc::RunRecord& r = machine.record();
    EXPECT_EQ(r.fades.fadeIn(), GetParam().fadeIn);
    EXPECT_EQ(r.fades.fadeOut(), GetParam().fadeOut);
}

INSTANTIATE_TEST_SUITE_P(Programs, FadeSteps, testing::Values(
    FadeCase{"ModeLoadThenFades", {load(), {draw}, load(), load(), load(), {waitBegins, waitEnds}, load(), load()}, 3, 2},
    FadeCase{"NoFade", {load(), {draw, waitBegins, waitEnds}}, 0, 0},
    FadeCase{"DrawingBetweenLoadsRestartsTheCount", {{draw}, load(), {draw}, load(), {waitBegins}}, 1, 0},
    FadeCase{"MaskOtherThanFFIsNoStep", {{draw}, load(0x0F), load(), {waitBegins, waitEnds}, load(0x00)}, 1, 0},
    FadeCase{"MaskWithoutDataIsNoStep", {{draw, out(DacPixelMask, 0xFF), waitBegins, waitEnds, out(DacPixelMask, 0xFF)}}, 0, 0},
    FadeCase{"LoadsDuringTheWaitCountNowhere", {{draw, waitBegins}, load(), {waitEnds}}, 0, 0},
    FadeCase{"WithoutAWaitAllAreFadeIn", {{draw}, load(), load()}, 2, 0}
), [](const auto& tested) { return std::string(tested.param.name); });

// ---- Whole runs ------------------------------------------------------------------------

pctest::Picture colourPicture(int bits) {
    pctest::Picture p;
    p.width = 320;
    p.height = 200;
    p.bitsPerPixel = static_cast<int16_t>(bits);
    p.bytesPerLine = static_cast<int16_t>(bits == 8 ? 320 : 40);
    for (int n = 0; n < 768; ++n) p.palette[n] = static_cast<uint8_t>(n * 7);
    int rows = bits == 8 ? 200 : 200 * bits;
    for (int i = 0; i < rows * p.bytesPerLine; ++i) p.pixels.push_back(static_cast<uint8_t>(i * 13));
    return p;
}

pc::RunResult run(const std::string& machine, int bits, const std::string& keys, const std::string& tail) {
    pc::RunOptions options;
    options.cpu = pc::Cpu::Native;  // the files carry a stand-in for the viewer's code
    options.machine = machine;
    options.keys = pc::parseKeyScript(keys);
    options.commandTail = tail;
    return pc::runPicture(pctest::pictureFile(colourPicture(bits)), options);
}

struct WaitCase {
    const char* name;
    std::string keys, tail;
    int returnCode;
    double waitSeconds;
    std::vector<uint16_t> keysLeft;
};

class TimedWaitRun : public testing::TestWithParam<WaitCase> {};

// A key that ends the timed wait is only looked at: it stays in the buffer.
TEST_P(TimedWaitRun, LastsItsTicksOrUntilTheKey) {
    const WaitCase& c = GetParam();
    pc::RunResult r = run("vga", 8, c.keys, c.tail);
    EXPECT_EQ(r.returnCode, c.returnCode);
    EXPECT_NEAR(r.waitVirtualSeconds, c.waitSeconds, 1.5 * TickSeconds);
    EXPECT_EQ(r.keysLeftInBuffer, c.keysLeft);
    EXPECT_TRUE(r.tickVectorRestored);
    EXPECT_TRUE(r.endedInTextMode);
    ASSERT_TRUE(r.screenshot) << "taken as the wait began";
}

INSTANTIATE_TEST_SUITE_P(Waits, TimedWaitRun, testing::Values(
    WaitCase{"FiveSecondsAre90Ticks", "", " /W5", 0, 90 * TickSeconds, {}},
    WaitCase{"NinetyNineSecondsAre1782Ticks", "", " /W99", 0, 1782 * TickSeconds, {}},
    WaitCase{"AFunctionKeyEndsItWithZero", "F1@1", " /W5 /KEY", 0, 1.0, {0x3B00}},
    WaitCase{"KeysDoNotCutItWithoutKey", "x@1,y@2", " /W5", 0, 90 * TickSeconds, {0x2D78, 0x1579}},
    WaitCase{"AKeyCutsItWithKey", "x@1,y@2", " /W5 /KEY", 'x', 1.0, {0x2D78}},
    WaitCase{"AKeyTypedBeforeEndsItAtTheFirstTick", "q", " /KEY /W9", 'q', TickSeconds, {0x1071}},
    WaitCase{"NoWaitAtAll", "x", " /W0", 0, 0.0, {0x2D78}},
    WaitCase{"KeyWaitTakesTheKey", "x@0.5,y@3", "", 'x', 0.5, {}}
), [](const auto& tested) { return std::string(tested.param.name); });

struct FadeRunCase {
    const char* machine;
    int bits;
    uint64_t steps;
};

class FadeRun : public testing::TestWithParam<FadeRunCase> {};

TEST_P(FadeRun, CountsTheStepsEachWay) {
    pc::RunResult r = run(GetParam().machine, GetParam().bits, "x@2", " /FAD /W1");
    EXPECT_EQ(r.fadeInSteps, GetParam().steps);
    EXPECT_EQ(r.fadeOutSteps, GetParam().steps);
    pc::RunResult plain = run(GetParam().machine, GetParam().bits, "x@2", " /W1");
    EXPECT_EQ(plain.fadeInSteps, 0u);
    EXPECT_EQ(plain.fadeOutSteps, 0u);
}

INSTANTIATE_TEST_SUITE_P(Machines, FadeRun, testing::Values(
    FadeRunCase{"vga", 8, 256}, FadeRunCase{"vga", 4, 256}, FadeRunCase{"ega", 4, 0}
), [](const auto& tested) { return std::string(tested.param.machine) + "_" + std::to_string(tested.param.bits); });

}  // namespace
