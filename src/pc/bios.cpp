#include "pc/bios.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint16_t BiosData = 0x0040;
constexpr uint16_t EquipmentWord = 0x10, MemorySize = 0x13, TickCount = 0x6C, MidnightFlag = 0x70;
constexpr uint16_t KeyboardBufferStart = 0x80, KeyboardBufferEnd = 0x82;
// Equipment word bits 4-5, the video at power-on: 10 colour 80 columns, 11 monochrome.
constexpr uint16_t ColourVideo = 0x20, MonochromeVideo = 0x30;
constexpr uint32_t TicksPerDay = 0x1800B0;
constexpr uint8_t TimerVector = 0x08, UserTickVector = 0x1C;
constexpr Nanoseconds LiveKeyPoll = milliseconds(10);

}  // namespace

void Bios::powerOn() {
    MemoryBus& memory = machine_.memory();
    for (int n = 0; n < 256; ++n) machine_.setVector(static_cast<uint8_t>(n), DummyReturn);
    machine_.setVector(TimerVector, TimerRoutine);
    machine_.defineRoutine(DummyReturn, [](Registers&) {});
    machine_.defineRoutine(TimerRoutine, [this](Registers&) { timerInterrupt(); });

    bool monochrome = machine_.profile().startMode == 0x07;
    memory.writeWord({BiosData, EquipmentWord}, monochrome ? MonochromeVideo : ColourVideo);
    memory.writeWord({BiosData, MemorySize}, 640);
    memory.writeWord({BiosData, KeyboardBufferStart}, 0x1E);
    memory.writeWord({BiosData, KeyboardBufferEnd}, 0x3E);
    machine_.keyboardBuffer().reset();
}

// Counts the tick (and midnight), then calls the user tick vector.
void Bios::timerInterrupt() {
    MemoryBus& memory = machine_.memory();
    FarPointer low{BiosData, TickCount}, high{BiosData, TickCount + 2};
    uint32_t ticks = memory.readWord(low) | static_cast<uint32_t>(memory.readWord(high)) << 16;
    if (++ticks == TicksPerDay) {
        ticks = 0;
        memory.write(FarPointer{BiosData, MidnightFlag}.linear(), 1);
    }
    memory.writeWord(low, static_cast<uint16_t>(ticks));
    memory.writeWord(high, static_cast<uint16_t>(ticks >> 16));
    machine_.callVector(UserTickVector);
}

uint16_t Bios::readKey() {
    machine_.waitBegins();
    bool callerInterrupts = machine_.interruptsEnabled();
    machine_.enableInterrupts();
    machine_.finishOperation(cost::BiosCall);
    KeyboardBuffer& buffer = machine_.keyboardBuffer();
    while (!buffer.peek()) {
        ScriptedTypist& typist = machine_.typist();
        auto next = typist.nextKeyTime();
        if (!next && !typist.hasLiveKeyboard()) {
            buffer.push(EnterKey);
            break;
        }
        // A live keyboard may type before the next scripted key (or after the
        // last): time goes on in short steps, which the window paces to the
        // wall clock, looking for its keys at each frame.
        Nanoseconds step = machine_.now() + LiveKeyPoll;
        Nanoseconds until = next ? std::max(*next, machine_.now()) : step;
        if (typist.hasLiveKeyboard()) until = std::min(until, step);
        machine_.runUntil(until);
    }
    uint16_t key = *buffer.pop();
    if (!callerInterrupts) machine_.disableInterrupts();
    machine_.waitEnds();
    return key;
}

std::optional<uint16_t> Bios::checkKey() {
    machine_.spend(cost::BiosCall);
    return machine_.keyboardBuffer().peek();
}

uint32_t Bios::readTickCount() {
    MemoryBus& memory = machine_.memory();
    machine_.spend(cost::BiosCall);
    memory.write(FarPointer{BiosData, MidnightFlag}.linear(), 0);
    return memory.readWord({BiosData, TickCount}) |
           static_cast<uint32_t>(memory.readWord({BiosData, TickCount + 2})) << 16;
}

}  // namespace pc
