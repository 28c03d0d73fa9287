#include "leave/leave.h"

namespace {

constexpr int16_t WaitForKey = -1;
constexpr uint8_t UserTickVector = 0x1C;
constexpr uint16_t TicksPerSecond = 18;

// The handler changes the countdown behind the main flow's back: every look
// reads it afresh.
uint16_t countdownNow(Viewer& v) {
    return *static_cast<volatile uint16_t*>(&v.wait.tickCountdown);
}

void setTickVector(Viewer& v, FarAddress handler) {
    disableInterrupts(v.platform);
    setInterruptVector(v.platform, UserTickVector, handler);
    enableInterrupts(v.platform);
}

}  // namespace

void waitAfterDrawing(Viewer& v) {
    int16_t seconds = v.settings.waitSeconds;
    if (seconds == WaitForKey) {
        v.exitCode = static_cast<uint8_t>(readKey(v.platform));
    } else if (seconds != 0) {
        waitTimed(v);
    }
}

// The handler goes in before the countdown is set, so a tick in between
// finds 0 and does nothing; the vector is put back once it has run out.
void waitTimed(Viewer& v) {
    disableInterrupts(v.platform);
    v.wait.savedTickVector = getInterruptVector(v.platform, UserTickVector);
    enableInterrupts(v.platform);
    setTickVector(v, tickEntry(v.platform));
    v.wait.tickCountdown = static_cast<uint16_t>(v.settings.waitSeconds * TicksPerSecond);
    while (countdownNow(v) != 0) idle(v.platform);
    setTickVector(v, v.wait.savedTickVector);
}

// Testing for 0 before counting down keeps the countdown from wrapping.
// A key that ends the wait stays in the buffer; the tick is not passed on.
void tickHandler(Viewer& v) {
    enableInterrupts(v.platform);
    TimedWait& w = v.wait;
    if (w.tickCountdown == 0) return;
    uint16_t key;
    if (v.settings.keyInterrupts && peekKey(v.platform, key)) {
        w.tickCountdown = 1;
        v.exitCode = static_cast<uint8_t>(key);
    }
    --w.tickCountdown;
}
