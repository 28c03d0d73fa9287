// The timer tick, the interrupt flag and the keyboard: what reaches the
// program, and when in virtual time.
#include <gtest/gtest.h>

#include "pc/board/bios_data.h"
#include "pc/machine/machine.h"
#include "services.h"

namespace {

using pc::Nanoseconds;

constexpr double TickSeconds = 65536.0 / 1193182.0;  // 54.925 ms

class InterruptsTest : public testing::Test {
protected:
    InterruptsTest() : machine(pc::profileNamed("vga")) {}

    uint32_t ticks() { return pctest::readTickCount(machine); }

    // Installs a handler on INT 1Ch that counts its calls.
    void hookUserTick() {
        machine.defineRoutine(handler, pc::Machine::Return::Iret, [this](pc::Registers&) { ++userTicks; });
        pctest::setVector(machine, 0x1C, handler);
    }

    // Many small operations, as a program does, over `span` of virtual time.
    void work(Nanoseconds span) {
        Nanoseconds end = machine.now() + span;
        while (machine.now() < end) machine.finishOperation(pc::microseconds(100));
    }

    pc::Machine machine;
    pc::FarPointer handler{0x1234, 0x0010};
    int userTicks = 0;
};

TEST_F(InterruptsTest, TicksCountAtAbout18Point2PerSecond) {
    work(pc::seconds(10));
    EXPECT_EQ(ticks(), static_cast<uint32_t>(10.0 / TickSeconds));
}

TEST_F(InterruptsTest, NoTickWhileInterruptsAreDisabledAndOnlyOneIsHeld) {
    machine.disableInterrupts();
    work(pc::seconds(1));
    EXPECT_EQ(ticks(), 0u);
    machine.enableInterrupts();
    machine.finishOperation(0);
    EXPECT_EQ(ticks(), 1u) << "the interrupt controller holds one request; the others are lost";
    work(pc::seconds(1));
    EXPECT_NEAR(ticks(), 1 + 1.0 / TickSeconds, 1);
}

TEST_F(InterruptsTest, UserTickHandlerRunsThroughTheVectorTable) {
    hookUserTick();
    work(pc::seconds(1));
    EXPECT_EQ(userTicks, static_cast<int>(1.0 / TickSeconds));
    EXPECT_EQ(static_cast<uint32_t>(userTicks), ticks());

    pctest::setVector(machine, 0x1C, pc::Bios::DummyReturn);
    work(pc::seconds(1));
    EXPECT_EQ(userTicks, static_cast<int>(1.0 / TickSeconds)) << "unhooked";
}

// The handler starts with interrupts off, and may turn them on.
TEST_F(InterruptsTest, HandlerRunsWithInterruptsDisabled) {
    std::vector<bool> enabledOnEntry;
    machine.defineRoutine(handler, pc::Machine::Return::Iret, [&](pc::Registers&) { enabledOnEntry.push_back(machine.interruptsEnabled()); });
    pctest::setVector(machine, 0x1C, handler);
    work(pc::milliseconds(120));
    ASSERT_EQ(enabledOnEntry.size(), 2u);
    EXPECT_FALSE(enabledOnEntry[0]);
    EXPECT_TRUE(machine.interruptsEnabled());
}

TEST_F(InterruptsTest, VectorWithoutCodeIsAFault) {
    pctest::setVector(machine, 0x1C, {0x9000, 0x0000});
    EXPECT_THROW(work(pc::milliseconds(100)), pc::MachineFault);
}

// A timed wait: get the vector, hook it, put it back; the time between is
// the wait.
TEST_F(InterruptsTest, HookingTheUserTickMarksAWait) {
    pc::FarPointer saved = pctest::getVector(machine, 0x1C);
    EXPECT_EQ(saved, pc::Bios::DummyReturn);
    hookUserTick();
    EXPECT_EQ(pctest::getVector(machine, 0x1C), handler);
    EXPECT_TRUE(machine.record().screenshotDecided);
    work(pc::seconds(2));
    pctest::setVector(machine, 0x1C, saved);
    EXPECT_NEAR(pc::toSeconds(machine.record().waitTime), 2.0, 0.01);
    work(pc::seconds(1));
    EXPECT_NEAR(pc::toSeconds(machine.record().waitTime), 2.0, 0.01) << "the wait ended with the vector";
}

// ---- Keyboard ----------------------------------------------------------------------

TEST_F(InterruptsTest, KeyWaitRunsVirtualTimeOnToTheScriptedKey) {
    machine.typist().load({{0x1E61, 2.0}, {0x3062, 5.0}});
    EXPECT_EQ(pctest::readKey(machine), 0x1E61);
    EXPECT_NEAR(pc::toSeconds(machine.now()), 2.0, 0.001);
    EXPECT_NEAR(ticks(), 2.0 / TickSeconds, 1) << "ticks went on during the wait";
    EXPECT_EQ(pctest::readKey(machine), 0x3062);
    EXPECT_NEAR(pc::toSeconds(machine.now()), 5.0, 0.001);
    EXPECT_NEAR(pc::toSeconds(machine.record().waitTime), 5.0, 0.05);
}

TEST_F(InterruptsTest, KeyWaitWithNoKeyLeftPressesEnterAtOnce) {
    work(pc::milliseconds(300));
    Nanoseconds before = machine.now();
    EXPECT_EQ(pctest::readKey(machine), pc::Bios::EnterKey);
    EXPECT_LT(machine.now() - before, pc::milliseconds(1));
}

// A window's keyboard: keys come from the frame watcher as they are pressed,
// between the scripted ones, and a wait with none left goes on until one.
TEST_F(InterruptsTest, KeyWaitWithALiveKeyboardLastsUntilAKeyIsPressed) {
    machine.typist().load({{0x1E61, 1.0}});
    machine.typist().attachLiveKeyboard();
    machine.watchFrames(pc::milliseconds(20), [this] {
        if (machine.now() >= pc::seconds(0.5) && machine.now() < pc::seconds(0.52))
            machine.typist().press(0x3062, machine.now());
        if (machine.now() >= pc::seconds(3) && machine.now() < pc::seconds(3.02))
            machine.typist().press(0x011B, machine.now());
    });
    EXPECT_EQ(pctest::readKey(machine), 0x3062);
    EXPECT_NEAR(pc::toSeconds(machine.now()), 0.5, 0.03);
    EXPECT_EQ(pctest::readKey(machine), 0x1E61) << "the scripted key at its time";
    EXPECT_EQ(pctest::readKey(machine), 0x011B) << "no Enter pressed when the script ran out";
    EXPECT_NEAR(pc::toSeconds(machine.now()), 3.0, 0.03);
}

TEST_F(InterruptsTest, KeysTypedBeforeTheWaitAreTakenInOrder) {
    machine.typist().load({{0x1E61, std::nullopt}, {0x3062, 0.5}, {0x2E63, std::nullopt}});
    work(pc::seconds(1));
    Nanoseconds before = machine.now();
    EXPECT_EQ(pctest::checkKey(machine), 0x1E61) << "check leaves the key";
    EXPECT_EQ(pctest::readKey(machine), 0x1E61);
    EXPECT_EQ(pctest::readKey(machine), 0x2E63);
    EXPECT_EQ(pctest::readKey(machine), 0x3062);
    EXPECT_LT(machine.now() - before, pc::milliseconds(1)) << "no waiting: all were in the buffer";
}

TEST_F(InterruptsTest, TimedKeysWaitForInterrupts) {
    machine.typist().load({{0x1E61, 0.1}});
    machine.disableInterrupts();
    work(pc::milliseconds(200));
    EXPECT_FALSE(pctest::checkKey(machine));
    machine.enableInterrupts();
    machine.finishOperation(0);
    EXPECT_EQ(pctest::checkKey(machine), 0x1E61);
}

// 16h/01h: ZF set and AX as it was when no key waits; ZF clear and AX the
// key, left in the buffer, when one does.
TEST_F(InterruptsTest, CheckKeySetsTheZeroFlag) {
    pc::Registers none = pctest::interrupt(machine, 0x16, {0x0100});
    EXPECT_TRUE(none.zero());
    EXPECT_EQ(none.ax, 0x0100);
    machine.keyboardBuffer().push(0x1E61);
    pc::Registers zeroSet{0x0100};
    zeroSet.flags = pc::Registers::ZeroFlag;
    pc::Registers waiting = pctest::interrupt(machine, 0x16, zeroSet);
    EXPECT_FALSE(waiting.zero());
    EXPECT_EQ(waiting.ax, 0x1E61);
    EXPECT_EQ(machine.keyboardBuffer().contents(), std::vector<uint16_t>{0x1E61});
}

// 1Ah/00h: AL says whether midnight passed since the last read, which clears it.
TEST_F(InterruptsTest, TickCountReadGivesAndClearsTheMidnightFlag) {
    machine.memory().write(pc::bios_data::MidnightFlag.linear(), 1);
    EXPECT_EQ(pctest::interrupt(machine, 0x1A, {0x0000}).al(), 1);
    EXPECT_EQ(pctest::interrupt(machine, 0x1A, {0x0000}).al(), 0);
}

// The BIOS buffer holds 15 keys; a key typed into a full buffer is lost.
TEST_F(InterruptsTest, FullKeyboardBufferLosesKeys) {
    std::vector<pc::ScriptedKey> keys;
    for (uint16_t k = 0; k < 17; ++k) keys.push_back({static_cast<uint16_t>(0x1E00 + k), std::nullopt});
    machine.typist().load(keys);
    machine.finishOperation(0);
    for (uint16_t k = 0; k < 15; ++k) EXPECT_EQ(pctest::readKey(machine), 0x1E00 + k);
    EXPECT_EQ(pctest::readKey(machine), pc::Bios::EnterKey);
}

}  // namespace
