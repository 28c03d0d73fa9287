#include "pc/viewer_platform.h"

#include "leave/leave.h"

#include <algorithm>
#include <array>
#include <optional>

using pc::FarPointer;
using pc::Machine;
namespace cost = pc::cost;

namespace {

FarPointer farPointer(FarAddress a) { return {a.segment, a.offset}; }

uint8_t* imageBytes(Platform& p, uint32_t offset) {
    return p.machine.memory().ram(static_cast<uint32_t>(p.program.imageSegment) * 16 + offset);
}

}  // namespace

// ---- The program's own image ------------------------------------------------------

const uint8_t* pictureHeaderBytes(Platform& p) { return imageBytes(p, 0x03); }
const uint8_t* picturePaletteBytes(Platform& p) { return imageBytes(p, 0x36); }
uint16_t imageSegment(Platform& p) { return p.program.imageSegment; }
uint16_t viewerEnd(Platform& p) { return static_cast<uint16_t>(p.program.headerStackSegment * 16); }
uint32_t imageLength(Platform& p) { return p.program.imageLength; }

// ---- DOS -----------------------------------------------------------------------------

void printText(Platform& p, const char* dollarTerminated) {
    p.machine.dos().printString(dollarTerminated);
    p.machine.finishOperation(0);
}

void endProgram(Platform& p, uint8_t returnCode) { p.machine.dos().terminate(returnCode); }

uint16_t programSegmentPrefix(Platform& p) {
    uint16_t segment = p.machine.dos().pspSegment();
    p.machine.finishOperation(0);
    return segment;
}

FarAddress getInterruptVector(Platform& p, uint8_t number) {
    FarPointer handler = p.machine.dos().getVector(number);
    p.machine.finishOperation(0);
    return {handler.segment, handler.offset};
}

void setInterruptVector(Platform& p, uint8_t number, FarAddress handler) {
    p.machine.dos().setVector(number, farPointer(handler));
    p.machine.finishOperation(0);
}

// ---- The program's timer-tick handler -------------------------------------------------

namespace {
// What the entry costs around the handler: saving and loading the segment
// and general registers, switching stacks and back, the IRET.
constexpr int TickEntryInstructions = 30;
}  // namespace

// The entry lies where the viewer's code ends in its own image: memory of
// the program that no BIOS or DOS routine occupies.
FarAddress tickEntry(Platform& p) {
    FarPointer at{p.program.imageSegment, viewerEnd(p)};
    p.machine.defineRoutine(at, [&p](pc::Registers&) {
        p.machine.spend(cost::Instruction * TickEntryInstructions);
        tickHandler(*p.viewer);
    });
    return {at.segment, at.offset};
}

// The clock goes straight to the next tick or key instead of spinning.
void idle(Platform& p) {
    p.machine.finishOperation(cost::Instruction);
    p.machine.idleUntilInterrupt();
}

// ---- BIOS ------------------------------------------------------------------------------

void setVideoMode(Platform& p, uint8_t mode) {
    p.machine.videoBios().setMode(mode);
    p.machine.finishOperation(0);
}

uint8_t getVideoMode(Platform& p) {
    uint8_t mode = p.machine.videoBios().currentMode();
    p.machine.finishOperation(0);
    return mode;
}

uint8_t readFunctionalityState(Platform& p, uint8_t* buffer64) {
    uint8_t al = p.machine.videoBios().functionalityState(buffer64);
    p.machine.finishOperation(0);
    return al;
}

void setPaletteRegister(Platform& p, uint8_t reg, uint8_t value) {
    p.machine.videoBios().setPaletteRegister(reg, value);
    p.machine.finishOperation(0);
}

void setDacRegister(Platform& p, uint8_t reg, uint8_t red, uint8_t green, uint8_t blue) {
    p.machine.videoBios().setDacRegister(reg, red, green, blue);
    p.machine.finishOperation(0);
}

// Without the service BX comes back as it was loaded for the call: BH FFh,
// BL 10h.
uint16_t readEgaInformation(Platform& p) {
    auto info = p.machine.videoBios().egaInformation();
    p.machine.finishOperation(0);
    if (!info) return 0xFF10;
    return static_cast<uint16_t>(info->display << 8 | info->memory);
}

// ---- VESA BIOS Extension -----------------------------------------------------------------

uint16_t readVbeControllerInfo(Platform& p, uint8_t* buffer256) {
    uint16_t ax = p.machine.vesaBios().controllerInfo(buffer256);
    p.machine.finishOperation(0);
    return ax;
}

void readVbeModeInfo(Platform& p, uint16_t mode, uint8_t* buffer256) {
    p.machine.vesaBios().modeInfo(mode, buffer256);
    p.machine.finishOperation(0);
}

void setVbeMode(Platform& p, uint16_t mode) {
    p.machine.vesaBios().setMode(mode);
    p.machine.finishOperation(0);
}

void setVbeWindow(Platform& p, uint16_t position) {
    pc::Registers registers{0x4F05, 0x0000, 0, position};
    p.machine.vesaBios().windowControl(registers);
    p.machine.finishOperation(0);
}

void callVbeWindowFunction(Platform& p, FarAddress function, uint16_t position) {
    pc::Registers registers{0x4F05, 0x0000, 0, position};
    p.machine.callFar(farPointer(function), registers);
    p.machine.finishOperation(cost::Instruction);
}

uint16_t readKey(Platform& p) {
    uint16_t key = p.machine.bios().readKey();
    p.machine.finishOperation(0);
    return key;
}

bool peekKey(Platform& p, uint16_t& key) {
    std::optional<uint16_t> waiting = p.machine.bios().checkKey();
    p.machine.finishOperation(0);
    if (waiting) key = *waiting;
    return waiting.has_value();
}

uint32_t readTickCount(Platform& p) {
    uint32_t ticks = p.machine.bios().readTickCount();
    p.machine.finishOperation(0);
    return ticks;
}

// ---- Ports -------------------------------------------------------------------------------

uint8_t inByte(Platform& p, uint16_t port) {
    uint8_t value = p.machine.in(port);
    p.machine.finishOperation(0);
    return value;
}

void outByte(Platform& p, uint16_t port, uint8_t value) {
    p.machine.out(port, value);
    p.machine.finishOperation(0);
}

void outWord(Platform& p, uint16_t port, uint16_t value) {
    p.machine.out(port, static_cast<uint8_t>(value));
    p.machine.out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    p.machine.finishOperation(0);
}

// ---- Memory ----------------------------------------------------------------------------------

uint8_t readFarByte(Platform& p, FarAddress from) {
    uint8_t value = p.machine.readByte(farPointer(from));
    p.machine.finishOperation(cost::Instruction);
    return value;
}

uint16_t readFarWord(Platform& p, FarAddress from) {
    uint8_t bytes[2];
    p.machine.readBlock(farPointer(from), bytes, 2);
    p.machine.finishOperation(cost::Instruction);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void writeFarWord(Platform& p, FarAddress to, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    p.machine.writeBlock(farPointer(to), bytes, 2);
    p.machine.finishOperation(cost::Instruction);
}

void copyFarToFar(Platform& p, FarAddress to, FarAddress from, uint16_t count) {
    p.machine.copyBlock(farPointer(to), farPointer(from), count);
    p.machine.finishOperation(cost::Instruction);
}

void copyFarToNear(Platform& p, uint8_t* to, FarAddress from, uint16_t count) {
    p.machine.readBlock(farPointer(from), to, count);
    p.machine.finishOperation(cost::Instruction);
}

void copyNearToFar(Platform& p, FarAddress to, const uint8_t* from, uint16_t count) {
    p.machine.writeBlock(farPointer(to), from, count);
    p.machine.finishOperation(cost::Instruction);
}

// Words of two equal bytes are a byte fill; others are stored from a
// repeating pattern. Either way the offset wraps inside the segment, and a
// fill of more than 64 KB stores over its own start again.
void fillFarWords(Platform& p, FarAddress to, uint16_t value, uint16_t count) {
    uint8_t low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
    uint32_t bytes = uint32_t{count} * 2;
    if (low == high) {
        p.machine.fillBlock(farPointer(to), low, bytes);
    } else {
        std::array<uint8_t, 256> pattern;
        for (size_t i = 0; i < pattern.size(); i += 2) {
            pattern[i] = low;
            pattern[i + 1] = high;
        }
        FarPointer at = farPointer(to);
        for (uint32_t done = 0; done < bytes; done += pattern.size())
            p.machine.writeBlock(at.plus(done), pattern.data(),
                                 std::min<uint32_t>(pattern.size(), bytes - done));
    }
    p.machine.finishOperation(cost::Instruction);
}

void fillFarBytes(Platform& p, FarAddress to, uint8_t value, uint16_t count) {
    p.machine.fillBlock(farPointer(to), value, count);
    p.machine.finishOperation(cost::Instruction);
}

// ---- The processor ------------------------------------------------------------------------

void disableInterrupts(Platform& p) {
    p.machine.disableInterrupts();
    p.machine.finishOperation(cost::Instruction);
}

void enableInterrupts(Platform& p) {
    p.machine.enableInterrupts();
    p.machine.finishOperation(cost::Instruction);
}

void ioPause(Platform& p) { p.machine.finishOperation(cost::Instruction); }
