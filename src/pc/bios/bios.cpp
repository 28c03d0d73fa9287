#include "pc/bios/bios.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "pc/bios/bios_video.h"
#include "pc/board/bios_data.h"
#include "pc/board/board.h"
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
    MemoryBus& memory = board_.memory();
    for (int n = 0; n < 256; ++n) board_.setVector(static_cast<uint8_t>(n), DummyReturn);
    board_.defineRoutine(DummyReturn, Board::Return::Iret, [](Registers&) {});
    const std::pair<uint8_t, FarPointer> entries[] = {{TimerVector, TimerRoutine},
                                                      {VideoVector, VideoRoutine},
                                                      {KeyboardVector, KeyboardRoutine},
                                                      {TimeOfDayVector, TimeOfDayRoutine}};
    for (auto [vector, routine] : entries) board_.setVector(vector, routine);
    board_.defineRoutine(TimerRoutine, Board::Return::Iret, [this](Registers& r) { timerInterrupt(r); });
    board_.defineRoutine(VideoRoutine, Board::Return::Iret,
                           [this](Registers& r) { videoBios_.service(r); });
    board_.defineRoutine(KeyboardRoutine, Board::Return::Iret, [this](Registers& r) { keyboardService(r); });
    board_.defineRoutine(TimeOfDayRoutine, Board::Return::Iret, [this](Registers& r) { timeOfDayService(r); });

    bool monochrome = board_.profile().startMode == 0x07;
    memory.writeWord(bios_data::EquipmentWord, monochrome ? MonochromeVideo : ColourVideo);
    memory.writeWord(bios_data::MemorySize, 640);
    memory.writeWord(bios_data::KeyboardBufferStart, bios_data::KeyboardRingStart);
    memory.writeWord(bios_data::KeyboardBufferEnd, bios_data::KeyboardRingEnd);
    board_.keyboardBuffer().reset();
}

// Counts the tick (and midnight), then calls the user tick vector.
void Bios::timerInterrupt(Registers& r) {
    MemoryBus& memory = board_.memory();
    FarPointer low = bios_data::TickCount, high = bios_data::TickCount.plus(2);
    uint32_t ticks = memory.readWord(low) | static_cast<uint32_t>(memory.readWord(high)) << 16;
    if (++ticks == TicksPerDay) {
        ticks = 0;
        memory.write(bios_data::MidnightFlag.linear(), 1);
    }
    memory.writeWord(low, static_cast<uint16_t>(ticks));
    memory.writeWord(high, static_cast<uint16_t>(ticks >> 16));
    board_.callVector(UserTickVector, r);
}

void Bios::keyboardService(Registers& r) {
    static constexpr ServiceFunction<Bios> functions[] = {{0x00, &Bios::readKey}, {0x01, &Bios::checkKey}};
    if (!dispatchService(*this, functions, r.ah(), r)) board_.spend(cost::BiosCall);
}

void Bios::timeOfDayService(Registers& r) {
    static constexpr ServiceFunction<Bios> functions[] = {{0x00, &Bios::readTickCount}};
    if (!dispatchService(*this, functions, r.ah(), r)) board_.spend(cost::BiosCall);
}

void Bios::readKey(Registers& r) {
    board_.waitBegins();
    bool callerInterrupts = board_.interruptsEnabled();
    board_.enableInterrupts();
    board_.finishOperation(cost::BiosCall);
    KeyboardBuffer& buffer = board_.keyboardBuffer();
    while (!buffer.peek()) {
        ScriptedTypist& typist = board_.typist();
        auto next = typist.nextKeyTime();
        if (!next && !typist.hasLiveKeyboard()) {
            // The screen stays as it is for the hold, its ticks going on.
            board_.runUntil(board_.now() + typist.hold());
            buffer.push(EnterKey);
            break;
        }
        // A live keyboard may type before the next scripted key (or after the
        // last): time goes on in short steps, which the window paces to the
        // wall clock, looking for its keys at each frame.
        Nanoseconds step = board_.now() + LiveKeyPoll;
        Nanoseconds until = next ? std::max(*next, board_.now()) : step;
        if (typist.hasLiveKeyboard()) until = std::min(until, step);
        board_.runUntil(until);
    }
    r.ax = *buffer.pop();
    if (!callerInterrupts) board_.disableInterrupts();
    board_.waitEnds();
}

void Bios::checkKey(Registers& r) {
    board_.spend(cost::BiosCall);
    std::optional<uint16_t> key = board_.keyboardBuffer().peek();
    r.setZero(!key);
    if (key) r.ax = *key;
}

void Bios::readTickCount(Registers& r) {
    MemoryBus& memory = board_.memory();
    board_.spend(cost::BiosCall);
    uint32_t flag = bios_data::MidnightFlag.linear();
    r.setAl(memory.read(flag));
    memory.write(flag, 0);
    r.dx = memory.readWord(bios_data::TickCount);
    r.cx = memory.readWord(bios_data::TickCount.plus(2));
}

}  // namespace pc
