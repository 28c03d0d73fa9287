#include "pc/dos/dos.h"

#include <cstdio>

#include "pc/bios/bios_video.h"
#include "pc/board/board.h"
#include "pc/ground/services.h"

namespace pc {

namespace {
constexpr uint8_t TerminateVector = 0x20, FunctionVector = 0x21, UserTickVector = 0x1C;
constexpr Nanoseconds CharacterOutput = microseconds(50);
constexpr uint16_t StandardOutput = 1, StandardError = 2, InvalidHandle = 6;
constexpr uint8_t ReadInsteadOfWrite = 0xFF;
// 30h: DOS 5.0 from Microsoft (OEM FFh).
constexpr uint8_t MajorVersion = 5, MinorVersion = 0, MicrosoftOem = 0xFF;
}  // namespace

Dos::Dos(Board& board, VideoBios& videoBios) : board_(board), videoBios_(videoBios), blocks_(board.memory()) {}

void Dos::boot() {
    board_.setVector(TerminateVector, TerminateRoutine);
    board_.setVector(FunctionVector, FunctionRoutine);
    board_.defineRoutine(TerminateRoutine, Board::Return::Iret, [this](Registers& r) { terminateService(r); });
    board_.defineRoutine(FunctionRoutine, Board::Return::Iret, [this](Registers& r) { functionService(r); });
    blocks_.create(FirstMemoryBlock, SystemParagraphs, MemoryEnd);
}

Dos::ProgramBlock Dos::startProgram(uint16_t least, uint16_t most) {
    MemoryBlocks::Outcome block = blocks_.allocateProgramBlock(least, most);
    if (block.error == MemoryBlocks::NotEnoughMemory) return {0, 0, block.paragraphs};
    if (block.error != 0) throw MachineFault("DOS has no memory block for the program");
    pspSegment_ = block.segment;
    tickVectorAtStart_ = board_.vector(UserTickVector);
    return {block.segment, static_cast<uint16_t>(block.segment + block.paragraphs), 0};
}

void Dos::functionService(Registers& r) {
    static constexpr ServiceFunction<Dos> functions[] = {
        {0x02, &Dos::displayCharacter}, {0x06, &Dos::directConsole}, {0x09, &Dos::printString},
        {0x25, &Dos::setVector},        {0x30, &Dos::version},       {0x35, &Dos::getVector},
        {0x40, &Dos::writeHandle},      {0x48, &Dos::allocateMemory}, {0x49, &Dos::freeMemory},
        {0x4A, &Dos::resizeMemory},     {0x4C, &Dos::terminate},     {0x62, &Dos::pspSegment},
    };
    if (!dispatchService(*this, functions, r.ah(), r)) notProvided(r.ah());
}

void Dos::notProvided(uint8_t function) {
    char text[80];
    std::snprintf(text, sizeof text, "INT 21h function %02Xh is not provided by the simulated DOS", function);
    throw MachineFault(text);
}

void Dos::terminateService(Registers&) { endProgram(0); }

void Dos::terminate(Registers& r) { endProgram(r.al()); }

void Dos::endProgram(uint8_t returnCode) {
    board_.spend(cost::DosCall);
    throw ProgramEnded{returnCode};
}

// The console is the screen, through the BIOS.
void Dos::writeToConsole(const uint8_t* bytes, uint32_t count) {
    output_.append(reinterpret_cast<const char*>(bytes), count);
    for (uint32_t i = 0; i < count; ++i) videoBios_.teletype(bytes[i]);
    board_.spend(cost::DosCall + static_cast<Nanoseconds>(count) * CharacterOutput);
}

void Dos::displayCharacter(Registers& r) {
    uint8_t character = r.dl();
    writeToConsole(&character, 1);
}

// DL FFh reads a key without waiting: ZF set and AL 0 when none is there.
void Dos::directConsole(Registers& r) {
    if (r.dl() != ReadInsteadOfWrite) return displayCharacter(r);
    board_.spend(cost::DosCall);
    if (pendingScanCode_) {
        r.setAl(*pendingScanCode_);
        pendingScanCode_.reset();
        r.setZero(false);
        return;
    }
    std::optional<uint16_t> key = board_.keyboardBuffer().pop();
    r.setZero(!key);
    r.setAl(key ? static_cast<uint8_t>(*key) : 0);
    if (key && static_cast<uint8_t>(*key) == 0) pendingScanCode_ = static_cast<uint8_t>(*key >> 8);
}

// The string at DS:DX up to its "$". DOS itself would go on round the
// segment for ever when there is none; the run ends here instead once the
// whole segment has been looked at.
void Dos::printString(Registers& r) {
    FarPointer text{r.ds, r.dx};
    MemoryBus& memory = board_.memory();
    uint32_t length = 0;
    while (memory.read(text.plus(length).linear()) != '$') {
        if (++length == 0x10000)
            throw MachineFault("INT 21h function 09h: no \"$\" ends the text at DS:DX in its 64 KB segment");
    }
    std::string bytes(length, '\0');
    loadBlock(memory, reinterpret_cast<uint8_t*>(bytes.data()), text, length);
    writeToConsole(reinterpret_cast<const uint8_t*>(bytes.data()), length);
}

// 40h: handles 1 and 2 are the console; this DOS opens no files, so no
// other handle is open.
void Dos::writeHandle(Registers& r) {
    if (r.bx != StandardOutput && r.bx != StandardError) {
        board_.spend(cost::DosCall);
        return failWith(r, InvalidHandle);
    }
    std::string bytes(r.cx, '\0');
    loadBlock(board_.memory(), reinterpret_cast<uint8_t*>(bytes.data()), {r.ds, r.dx}, r.cx);
    writeToConsole(reinterpret_cast<const uint8_t*>(bytes.data()), r.cx);
    r.ax = r.cx;
    r.setCarry(false);
}

void Dos::failWith(Registers& r, uint16_t error) {
    r.ax = error;
    r.setCarry(true);
}

void Dos::version(Registers& r) {
    board_.spend(cost::DosCall);
    r.setAl(MajorVersion);
    r.setAh(MinorVersion);
    r.setBh(MicrosoftOem);
    r.setBl(0);
    r.cx = 0;
}

// 25h: AL's vector to DS:DX. A program that hooks the user tick starts a
// timed wait; putting back the handler it replaced ends it.
void Dos::setVector(Registers& r) {
    FarPointer handler{r.ds, r.dx};
    if (r.al() == UserTickVector) noteUserTickChange(board_.vector(r.al()), handler);
    board_.setVector(r.al(), handler);
    board_.spend(cost::DosCall);
}

void Dos::noteUserTickChange(FarPointer from, FarPointer to) {
    if (!tickHookedFrom_) {
        if (to == from) return;
        tickHookedFrom_ = from;
        board_.waitBegins();
    } else if (to == *tickHookedFrom_) {
        tickHookedFrom_.reset();
        board_.waitEnds();
    }
}

// 35h: AL's vector in ES:BX.
void Dos::getVector(Registers& r) {
    FarPointer handler = board_.vector(r.al());
    r.es = handler.segment;
    r.bx = handler.offset;
    board_.spend(cost::DosCall);
}

void Dos::pspSegment(Registers& r) {
    board_.spend(cost::DosCall);
    r.bx = pspSegment_;
}

// 48h: BX paragraphs for the running program; AX the block's segment, or
// CF with the error and BX the largest free block.
void Dos::allocateMemory(Registers& r) {
    board_.spend(cost::DosCall);
    MemoryBlocks::Outcome block = blocks_.allocate(r.bx, pspSegment_);
    if (block.error != 0) {
        failWith(r, block.error);
        if (block.error == MemoryBlocks::NotEnoughMemory) r.bx = block.paragraphs;
        return;
    }
    r.ax = block.segment;
    r.setCarry(false);
}

// 49h: the block at ES.
void Dos::freeMemory(Registers& r) {
    board_.spend(cost::DosCall);
    uint16_t error = blocks_.release(r.es);
    if (error != 0) return failWith(r, error);
    r.setCarry(false);
}

// 4Ah: the block at ES to BX paragraphs, or CF with the error and BX the
// largest it could have.
void Dos::resizeMemory(Registers& r) {
    board_.spend(cost::DosCall);
    MemoryBlocks::Outcome block = blocks_.resize(r.es, r.bx);
    if (block.error != 0) {
        failWith(r, block.error);
        if (block.error == MemoryBlocks::NotEnoughMemory) r.bx = block.paragraphs;
        return;
    }
    r.setCarry(false);
}

}  // namespace pc
