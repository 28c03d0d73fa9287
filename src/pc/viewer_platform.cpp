#include "pc/viewer_platform.h"

using pc::FarPointer;
using pc::Machine;
namespace cost = pc::cost;

namespace {

FarPointer farPointer(FarAddress a) { return {a.segment, a.offset}; }

FarPointer plus(FarAddress a, uint16_t n) { return {a.segment, static_cast<uint16_t>(a.offset + n)}; }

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

uint16_t readKey(Platform& p) {
    uint16_t key = p.machine.bios().readKey();
    p.machine.finishOperation(0);
    return key;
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

uint16_t readFarWord(Platform& p, FarAddress from) {
    uint8_t low = p.machine.readByte(farPointer(from));
    uint8_t high = p.machine.readByte(plus(from, 1));
    p.machine.finishOperation(cost::Instruction);
    return static_cast<uint16_t>(low | high << 8);
}

void writeFarWord(Platform& p, FarAddress to, uint16_t value) {
    p.machine.writeByte(farPointer(to), static_cast<uint8_t>(value));
    p.machine.writeByte(plus(to, 1), static_cast<uint8_t>(value >> 8));
    p.machine.finishOperation(cost::Instruction);
}

void copyFarToFar(Platform& p, FarAddress to, FarAddress from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) p.machine.writeByte(plus(to, i), p.machine.readByte(plus(from, i)));
    p.machine.finishOperation(cost::Instruction);
}

void copyFarToNear(Platform& p, uint8_t* to, FarAddress from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) to[i] = p.machine.readByte(plus(from, i));
    p.machine.finishOperation(cost::Instruction);
}

void copyNearToFar(Platform& p, FarAddress to, const uint8_t* from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) p.machine.writeByte(plus(to, i), from[i]);
    p.machine.finishOperation(cost::Instruction);
}

void fillFarWords(Platform& p, FarAddress to, uint16_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t at = static_cast<uint16_t>(i * 2);
        p.machine.writeByte(plus(to, at), static_cast<uint8_t>(value));
        p.machine.writeByte(plus(to, static_cast<uint16_t>(at + 1)), static_cast<uint8_t>(value >> 8));
    }
    p.machine.finishOperation(cost::Instruction);
}

void fillFarBytes(Platform& p, FarAddress to, uint8_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) p.machine.writeByte(plus(to, i), value);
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
