// The timed wait and its timer-tick handler: how many ticks it counts, what a
// key does, and the vector put back, with ticks where the machine may put
// them.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "leave/leave.h"
#include "viewer.h"

namespace {

constexpr FarAddress SystemHandler{0xF000, 0xFEA5};

struct WaitRun {
    Platform pc;
    Viewer v{pc};

    explicit WaitRun(int16_t seconds, bool keys = false) {
        pc.tickOf = &v;
        pc.vectors[0x1C] = SystemHandler;
        v.settings.waitSeconds = seconds;
        v.settings.keyInterrupts = keys ? 0xFFFF : 0;
    }
    bool systemHandlerBack() {
        return pc.vectors[0x1C].segment == SystemHandler.segment && pc.vectors[0x1C].offset == SystemHandler.offset;
    }
};

TEST(TimedWait, CountsEighteenTicksASecondAndPutsTheVectorBack) {
    for (int16_t seconds : std::initializer_list<int16_t>{1, 5, 99}) {
        SCOPED_TRACE(seconds);
        WaitRun run(seconds);
        waitAfterDrawing(run.v);
        EXPECT_EQ(run.pc.idles, static_cast<uint32_t>(seconds * 18));
        EXPECT_TRUE(run.systemHandlerBack());
        EXPECT_EQ(run.v.wait.tickCountdown, 0);
        EXPECT_EQ(run.v.exitCode, 0);
    }
}

// The handler goes in before the countdown is set: a tick in between finds 0
// and must neither count nor wrap it.
TEST(TimedWait, ATickBeforeTheCountdownIsSetChangesNothing) {
    WaitRun run(2);
    run.pc.tickOnInstall = true;
    waitAfterDrawing(run.v);
    EXPECT_EQ(run.pc.idles, 36u);
    EXPECT_TRUE(run.systemHandlerBack());
}

// Ticks that come after the countdown ran out, before the vector is back.
TEST(TickHandler, NeverWrapsTheCountdown) {
    WaitRun run(1);
    for (int i = 0; i < 3; ++i) tickHandler(run.v);
    EXPECT_EQ(run.v.wait.tickCountdown, 0);
}

TEST(TimedWait, AKeyEndsItAtTheNextTickOnlyWithKeyInterrupts) {
    struct KeyCase {
        bool keyInterrupts;
        uint16_t key;
        uint32_t ticks;
        uint8_t exitCode;
    } cases[] = {{true, 0x2D78, 1, 'x'}, {true, 0x3B00, 1, 0}, {false, 0x2D78, 90, 0}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        WaitRun run(5, c.keyInterrupts);
        run.pc.keysWaiting = {c.key};
        waitAfterDrawing(run.v);
        EXPECT_EQ(run.pc.idles, c.ticks);
        EXPECT_EQ(run.v.exitCode, c.exitCode);
        EXPECT_EQ(run.pc.keysWaiting.size(), 1u) << "the key stays in the buffer";
        EXPECT_TRUE(run.systemHandlerBack());
    }
}

TEST(KeyWait, TakesTheKeysCharacterCode) {
    WaitRun run(-1);
    waitAfterDrawing(run.v);
    EXPECT_EQ(run.pc.idles, 0u);
    EXPECT_EQ(run.pc.trace(), (std::vector<std::string>{"key"}));
    EXPECT_EQ(run.v.exitCode, 0x1B);
}

TEST(NoWait, ReturnsAtOnce) {
    WaitRun run(0);
    waitAfterDrawing(run.v);
    EXPECT_EQ(run.pc.idles, 0u);
    EXPECT_TRUE(run.pc.trace().empty());
    EXPECT_EQ(run.v.exitCode, 0);
}

}  // namespace
