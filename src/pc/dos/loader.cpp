#include "pc/dos/loader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/little_endian.h"
#include "mz/mz_header.h"
#include "pc/dos/dos.h"
#include "pc/board/board.h"

namespace pc {

namespace {

constexpr size_t MaxTail = 126;

mz::MzHeader checkedHeader(const std::vector<uint8_t>& file) {
    mz::MzHeader h;
    try {
        h = mz::readMzHeader(file);
    } catch (const mz::HeaderError& e) {
        throw LoadError(e.what());
    }
    uint32_t table = h.relocationTableOffset + static_cast<uint32_t>(h.relocations) * 4;
    if (h.relocations != 0 && table > file.size())
        throw LoadError("the relocation table runs past the end of the file");
    return h;
}

constexpr uint32_t PspParagraphs = 0x10;

// The block DOS gives the program: the PSP and the image, plus at least the
// header's minimum of extra paragraphs and at most its maximum.
Dos::ProgramBlock allocateBlock(Dos& dos, uint32_t imageBytes, const mz::MzHeader& h) {
    uint32_t base = PspParagraphs + (imageBytes + 15) / 16;
    // No free block holds FFFFh paragraphs, so a larger need fails as that.
    auto paragraphs = [](uint32_t n) { return static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF)); };
    uint16_t least = paragraphs(base + h.minExtraParagraphs);
    uint16_t most = std::max(least, paragraphs(base + h.maxExtraParagraphs));
    Dos::ProgramBlock block = dos.startProgram(least, most);
    if (block.end == 0) {
        uint32_t free = block.largest > PspParagraphs ? (block.largest - PspParagraphs) * 16 : 0;
        uint32_t needed = (base - PspParagraphs + h.minExtraParagraphs) * 16;
        throw LoadError("the program needs " + std::to_string(needed) +
                        " bytes of memory, more than the " + std::to_string(free) + " bytes free");
    }
    return block;
}

// Each relocation names a word of the image that gets the load segment added.
void relocate(MemoryBus& memory, const std::vector<uint8_t>& file, const mz::MzHeader& h, uint16_t imageSegment,
              uint32_t imageBytes) {
    for (uint16_t i = 0; i < h.relocations; ++i) {
        size_t entry = h.relocationTableOffset + static_cast<size_t>(i) * 4;
        uint32_t at = base::readWord(file, entry) + static_cast<uint32_t>(base::readWord(file, entry + 2)) * 16;
        if (at + 2 > imageBytes)
            throw LoadError("relocation " + std::to_string(i) + " points outside the load image");
        uint8_t* word = memory.ram(static_cast<uint32_t>(imageSegment) * 16 + at);
        base::writeWord(word, 0, static_cast<uint16_t>(base::readWord(word) + imageSegment));
    }
}

// INT 20h at 0, the end of the program's block at 2, INT 21h/RETF at 50h,
// and the command tail at 80h: its length, its text, a carriage return.
void buildPsp(MemoryBus& memory, uint16_t psp, uint16_t blockEnd, std::string_view tail) {
    uint8_t* p = memory.ram(static_cast<uint32_t>(psp) * 16);
    std::fill(p, p + 0x100, 0);
    p[0x00] = 0xCD;
    p[0x01] = 0x20;
    base::writeWord(p, 0x02, blockEnd);
    p[0x50] = 0xCD;
    p[0x51] = 0x21;
    p[0x52] = 0xCB;
    p[0x80] = static_cast<uint8_t>(tail.size());
    std::copy(tail.begin(), tail.end(), p + 0x81);
    p[0x81 + tail.size()] = 0x0D;
}

}  // namespace

LoadedProgram loadProgram(Board& board, Dos& dos, const std::vector<uint8_t>& file, std::string_view commandTail) {
    if (commandTail.size() > MaxTail)
        throw std::invalid_argument("the command tail has " + std::to_string(commandTail.size()) +
                                    " characters; DOS allows at most 126");
    mz::MzHeader h = checkedHeader(file);
    uint32_t headerBytes = h.imageStart();
    uint32_t imageBytes = h.imageEnd() - h.imageStart();

    LoadedProgram program;
    Dos::ProgramBlock block = allocateBlock(dos, imageBytes, h);
    program.pspSegment = block.segment;
    program.imageSegment = static_cast<uint16_t>(program.pspSegment + 0x10);
    program.imageLength = imageBytes;
    program.headerStackSegment = h.stackSegment;

    buildPsp(board.memory(), program.pspSegment, block.end, commandTail);
    std::copy(file.begin() + headerBytes, file.begin() + headerBytes + imageBytes,
              board.memory().ram(static_cast<uint32_t>(program.imageSegment) * 16));
    relocate(board.memory(), file, h, program.imageSegment, imageBytes);
    program.stack = {static_cast<uint16_t>(program.imageSegment + h.stackSegment), h.stackPointer};
    program.entry = {static_cast<uint16_t>(program.imageSegment + h.codeSegment), h.instructionPointer};
    uint32_t pspStart = static_cast<uint32_t>(program.pspSegment) * 16;
    uint32_t stackStart = static_cast<uint32_t>(program.stack.segment) * 16;
    uint32_t stackBytes = h.stackPointer == 0 ? 0x10000 : h.stackPointer;  // SP 0 wraps to the segment's top
    board.setProgramArea({pspStart, pspStart + 0x100 + imageBytes, stackStart, stackStart + stackBytes});
    return program;
}

}  // namespace pc
