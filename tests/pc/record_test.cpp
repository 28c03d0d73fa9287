// The moment of the screenshot: the start of the wait, or else the last
// moment a graphics screen was on.
#include <gtest/gtest.h>

#include "pc/machine/machine.h"
#include "services.h"
#include "support/hercules.h"

namespace {

TEST(Screenshot, TakenWhenTheKeyWaitBegins) {
    pc::Machine machine(pc::profileNamed("vga"));
    machine.videoBios().setMode(0x13);
    machine.memory().write(0xA0000, 0x0F);
    pctest::readKey(machine);
    machine.memory().write(0xA0000, 0x00);  // after the wait began: not in the screenshot
    machine.videoBios().setMode(0x03);
    ASSERT_TRUE(machine.record().screenshot);
    EXPECT_EQ(machine.record().screenshot->at(0, 0), 0xFFFFFFu);
}

TEST(Screenshot, WithoutAWaitTakenBeforeTheBiosLeavesGraphics) {
    pc::Machine machine(pc::profileNamed("vga"));
    machine.videoBios().setMode(0x13);
    machine.memory().write(0xA0000, 0x0F);
    machine.videoBios().setMode(0x03);
    ASSERT_TRUE(machine.record().screenshot);
    EXPECT_EQ(machine.record().screenshot->width, 320);
    EXPECT_EQ(machine.record().screenshot->at(0, 0), 0xFFFFFFu);
}

// The Hercules card leaves graphics by its mode control register, not by
// the BIOS: the screenshot shows the graphics as they were just before.
TEST(Screenshot, WithoutAWaitTakenBeforeHerculesRegistersLeaveGraphics) {
    pc::Machine machine(pc::profileNamed("hercules"));
    testsupport::programHerculesGraphics(machine, 0x01);
    machine.memory().write(0xB0000, 0x80);
    machine.io().out(0x3BF, 0x00);
    machine.io().out(0x3B8, 0x20);
    ASSERT_TRUE(machine.record().screenshot);
    EXPECT_EQ(machine.record().screenshot->width, 720);
    EXPECT_EQ(machine.record().screenshot->at(0, 0), 0xAAAAAAu);
}

TEST(Screenshot, NoneWhenTheWaitBeginsInTextMode) {
    pc::Machine machine(pc::profileNamed("ega"));
    pctest::readKey(machine);
    machine.videoBios().setMode(0x10);
    machine.videoBios().setMode(0x03);
    EXPECT_TRUE(machine.record().screenshotDecided);
    EXPECT_FALSE(machine.record().screenshot);
}

TEST(RunTime, AProgramThatNeverEndsIsStopped) {
    pc::Machine machine(pc::profileNamed("vga"));
    auto runForever = [&machine] {
        for (;;) machine.finishOperation(pc::seconds(1));
    };
    EXPECT_THROW(runForever(), pc::MachineFault);
}

}  // namespace
