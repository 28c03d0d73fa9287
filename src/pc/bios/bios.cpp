#include "pc/bios/bios.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "pc/bios/bios_data.h"
#include "pc/machine/machine.h"
#include "pc/ground/services.h"

namespace pc {

namespace {

// Equipment word bits 4-5, the video at power-on: 10 colour 80 columns, 11 monochrome.
constexpr uint16_t ColourVideo = 0x20, MonochromeVideo = 0x30;
constexpr uint32_t TicksPerDay = 0x1800B0;
constexpr uint8_t TimerVector = 0x08, VideoVector = 0x10, KeyboardVector = 0x16, TimeOfDayVector = 0x1A;
constexpr uint8_t UserTickVector = 0x1C;
constexpr Nanoseconds LiveKeyPoll = milliseconds(10);

}  // namespace

void Bios::powerOn() {
    MemoryBus& memory = machine_.memory();
    for (int n = 0; n < 256; ++n) machine_.setVector(static_cast<uint8_t>(n), DummyReturn);
    machine_.defineRoutine(DummyReturn, Machine::Return::Iret, [](Registers&) {});
    const std::pair<uint8_t, FarPointer> entries[] = {{TimerVector, TimerRoutine},
                                                      {VideoVector, VideoRoutine},
                                                      {KeyboardVector, KeyboardRoutine},
                                                      {TimeOfDayVector, TimeOfDayRoutine}};
    for (auto [vector, routine] : entries) machine_.setVector(vector, routine);
    machine_.defineRoutine(TimerRoutine, Machine::Return::Iret, [this](Registers& r) { timerInterrupt(r); });
    machine_.defineRoutine(VideoRoutine, Machine::Return::Iret,
                           [this](Registers& r) { machine_.videoBios().service(r); });
    machine_.defineRoutine(KeyboardRoutine, Machine::Return::Iret, [this](Registers& r) { keyboardService(r); });
    machine_.defineRoutine(TimeOfDayRoutine, Machine::Return::Iret, [this](Registers& r) { timeOfDayService(r); });

    bool monochrome = machine_.profile().startMode == 0x07;
    memory.writeWord(bios_data::EquipmentWord, monochrome ? MonochromeVideo : ColourVideo);
    memory.writeWord(bios_data::MemorySize, 640);
    memory.writeWord(bios_data::KeyboardBufferStart, bios_data::KeyboardRingStart);
    memory.writeWord(bios_data::KeyboardBufferEnd, bios_data::KeyboardRingEnd);
    machine_.keyboardBuffer().reset();
}

// Counts the tick (and midnight), then calls the user tick vector.
void Bios::timerInterrupt(Registers& r) {
    MemoryBus& memory = machine_.memory();
    FarPointer low = bios_data::TickCount, high = bios_data::TickCount.plus(2);
    uint32_t ticks = memory.readWord(low) | static_cast<uint32_t>(memory.readWord(high)) << 16;
    if (++ticks == TicksPerDay) {
        ticks = 0;
        memory.write(bios_data::MidnightFlag.linear(), 1);
    }
    memory.writeWord(low, static_cast<uint16_t>(ticks));
    memory.writeWord(high, static_cast<uint16_t>(ticks >> 16));
    machine_.callVector(UserTickVector, r);
}

void Bios::keyboardService(Registers& r) {
    static constexpr ServiceFunction<Bios> functions[] = {{0x00, &Bios::readKey}, {0x01, &Bios::checkKey}};
    if (!dispatchService(*this, functions, r.ah(), r)) machine_.spend(cost::BiosCall);
}

void Bios::timeOfDayService(Registers& r) {
    static constexpr ServiceFunction<Bios> functions[] = {{0x00, &Bios::readTickCount}};
    if (!dispatchService(*this, functions, r.ah(), r)) machine_.spend(cost::BiosCall);
}

void Bios::readKey(Registers& r) {
    machine_.waitBegins();
    bool callerInterrupts = machine_.interruptsEnabled();
    machine_.enableInterrupts();
    machine_.finishOperation(cost::BiosCall);
    KeyboardBuffer& buffer = machine_.keyboardBuffer();
    while (!buffer.peek()) {
        ScriptedTypist& typist = machine_.typist();
        auto next = typist.nextKeyTime();
        if (!next && !typist.hasLiveKeyboard()) {
            // The screen stays as it is for the hold, its ticks going on.
            machine_.runUntil(machine_.now() + typist.hold());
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
    r.ax = *buffer.pop();
    if (!callerInterrupts) machine_.disableInterrupts();
    machine_.waitEnds();
}

void Bios::checkKey(Registers& r) {
    machine_.spend(cost::BiosCall);
    std::optional<uint16_t> key = machine_.keyboardBuffer().peek();
    r.setZero(!key);
    if (key) r.ax = *key;
}

void Bios::readTickCount(Registers& r) {
    MemoryBus& memory = machine_.memory();
    machine_.spend(cost::BiosCall);
    uint32_t flag = bios_data::MidnightFlag.linear();
    r.setAl(memory.read(flag));
    memory.write(flag, 0);
    r.dx = memory.readWord(bios_data::TickCount);
    r.cx = memory.readWord(bios_data::TickCount.plus(2));
}

}  // namespace pc
