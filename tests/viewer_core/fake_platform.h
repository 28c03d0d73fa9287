// A scripted PC for the viewer core: each test sets the answers it needs and
// reads back, in order, what the core did to the machine.
#pragma once
#include <stdint.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct Viewer;

// A register behind an index port. One that does not keep writes reads its
// value whatever was written.
struct FakeRegister {
    uint8_t value = 0;
    bool keeps = false;
};

// Registers reached by writing their index to `port` and their value to
// `port + 1`.
struct FakeIndexedPorts {
    uint8_t index = 0;
    std::map<uint8_t, FakeRegister> registers;
};

// One thing the core did. A store also carries its bytes; stores that follow
// each other without a gap or an event between are one entry, so a block copy
// and the same bytes stored one by one look alike.
struct FakeEvent {
    std::string what;
    uint16_t segment = 0;
    uint16_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct Platform {
    Platform();

    // ---- Answers ----
    std::map<uint16_t, uint8_t> portReads;          // plain ports, and index ports read back
    std::map<uint16_t, FakeIndexedPorts> indexed;   // by index port
    std::map<uint8_t, FakeRegister> attributes;     // behind 3C0h/3C1h
    std::vector<uint8_t> memory;                    // the first megabyte and a bit
    bool videoMemoryAnswers = true;                 // at A000h
    uint8_t functionalityAnswer = 0;                // 1Bh: low byte of AX
    uint16_t egaInformation = 0xFF10;               // 12h/10h: BX back, as given
    uint8_t videoMode = 3;
    uint16_t vbeResult = 0x4F00;                    // 4F00h: no VBE
    std::array<uint8_t, 256> controllerInfo{};
    std::array<uint8_t, 256> modeInfo{};
    uint32_t ticks = 0;                             // one more at every read
    uint16_t imageAt = 0x1000;                      // the image's segment
    uint16_t pspAt = 0x0FF0;                        // the program segment prefix
    std::map<uint8_t, FarAddress> vectors;          // 35h/25h
    std::vector<uint16_t> keysWaiting;              // 16h/01h looks at the first
    // Timer ticks: idle() runs the handler that vector 1Ch holds, if it is the
    // program's own (`tickOf`); tickOnInstall runs one the moment it goes in.
    Viewer* tickOf = nullptr;
    bool tickOnInstall = false;
    uint32_t idles = 0;

    // ---- What the core did ----
    std::vector<FakeEvent> log;
    std::vector<std::string> trace() const;  // the events' texts
    std::vector<FakeEvent> stores() const;

    // ---- Helpers for tests ----
    // The program image: entry jump, header, palette, then whatever follows.
    void setImage(std::vector<uint8_t> bytes);
    // Puts `tail` ("" or " /W5") into the PSP as DOS does.
    void setCommandTail(const std::string& tail);
    // A tick through vector 1Ch, when it holds the program's handler.
    void tick();
    void poke(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes);
    void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);
    FakeRegister& reg(uint16_t indexPort, uint8_t index) { return indexed[indexPort].registers[index]; }

    // ---- Used by the platform functions ----
    void note(std::string what);
    void store(FarAddress to, const uint8_t* bytes, uint16_t count);
    uint8_t peek(FarAddress at) const;
    std::vector<uint8_t> image;
    bool attributeIndexNext = true;  // the attribute controller's flip-flop
    uint8_t attributeIndex = 0;
};

