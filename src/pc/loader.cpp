/*
 * Turns the bytes of an MZ executable into a program ready to start in guest memory. loadProgram
 * first checks the header's sizes against the file and the free memory, before it writes anything.
 * Then it builds the PSP, copies the image behind it and adds the load segment to the words the
 * relocation table names. Last, it works out the starting stack and entry, and tells the machine
 * and DOS where the program lies.
 */
#include "pc/loader.h"

#include <stdexcept>
#include <string>

#include "pc/machine.h"
#include "pc/run.h"

namespace pc {

namespace {

constexpr size_t MzHeaderBytes = 0x1C;
// The tail area is 80h to FFh: 128 bytes, less the length byte and the carriage return.
constexpr size_t MaxTail = 126;
constexpr uint32_t ConventionalMemoryEnd = 0xA0000;

// The fixed part of the MZ header, in 16-bit words.
struct MzHeader {
    uint16_t lastPageBytes, pages, relocations, headerParagraphs, minExtraParagraphs, maxExtraParagraphs;
    uint16_t ss, sp, checksum, ip, cs, relocationTable;
};

// Low byte first. Both bytes must lie inside the file, which the length checks in readHeader and
// checkSizes ensure for their callers.
uint16_t wordAt(const std::vector<uint8_t>& file, size_t at) {
    return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

MzHeader readHeader(const std::vector<uint8_t>& file) {
    if (file.size() < MzHeaderBytes)
        throw LoadError("not an MZ executable: " + std::to_string(file.size()) +
                        " bytes, too short for an MZ header");
    bool signature = (file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M');
    if (!signature) throw LoadError("not an MZ executable: no MZ signature");
    // Word n follows the two signature bytes: field(0) is at offset 2 and field(11) at 24, inside
    // the 28 bytes checked above.
    auto field = [&file](size_t n) { return wordAt(file, 2 + n * 2); };
    return MzHeader{field(0), field(1), field(2), field(3), field(4),  field(5),
                    field(6), field(7), field(8), field(9), field(10), field(11)};
}

// The module is the header plus the load image: whole pages of 512 bytes,
// the last one holding lastPageBytes bytes (0: a full page).
uint32_t moduleBytes(const MzHeader& h) {
    uint32_t bytes = static_cast<uint32_t>(h.pages) * 512;
    // Example: 3 pages with 100 bytes in the last give 1536 - 512 + 100 = 1124. With no pages
    // there is no last page to shorten, and the subtraction could wrap.
    if (h.lastPageBytes != 0 && h.pages != 0) bytes = bytes - 512 + h.lastPageBytes;
    return bytes;
}

void checkSizes(const MzHeader& h, size_t fileBytes) {
    uint32_t module = moduleBytes(h);
    uint32_t header = static_cast<uint32_t>(h.headerParagraphs) * 16;
    // This check and the next give header <= module <= fileBytes, so loadProgram can subtract the
    // header without wrapping and copy without leaving the file. Bytes behind the module are
    // accepted but not loaded.
    if (module > fileBytes)
        throw LoadError("the MZ header gives " + std::to_string(module) + " bytes of program, but the file has only " +
                        std::to_string(fileBytes));
    if (header > module)
        throw LoadError("the MZ header gives a header of " + std::to_string(header) +
                        " bytes, more than the program's " + std::to_string(module));
    uint32_t table = h.relocationTable + static_cast<uint32_t>(h.relocations) * 4;
    // Without relocations the table offset is not read, so any value passes.
    if (h.relocations != 0 && table > fileBytes)
        throw LoadError("the relocation table runs past the end of the file");
}

void checkMemory(uint32_t imageBytes, const MzHeader& h, uint16_t imageSegment) {
    uint32_t free = ConventionalMemoryEnd - static_cast<uint32_t>(imageSegment) * 16;
    // The header's minimum of extra paragraphs must fit as well as the image; the maximum plays no
    // part here.
    uint32_t needed = imageBytes + static_cast<uint32_t>(h.minExtraParagraphs) * 16;
    if (needed > free)
        throw LoadError("the program needs " + std::to_string(needed) + " bytes of memory, more than the " +
                        std::to_string(free) + " bytes free");
}

// Each relocation names a word of the image that gets the load segment added.
void relocate(Machine& machine, const std::vector<uint8_t>& file, const MzHeader& h, uint16_t imageSegment,
              uint32_t imageBytes) {
    MemoryBus& memory = machine.memory();
    for (uint16_t i = 0; i < h.relocations; ++i) {
        size_t entry = h.relocationTable + static_cast<size_t>(i) * 4;
        // An entry is an offset, then a segment relative to the image: 0010h and 0002h name byte
        // 10h + 20h = 30h.
        uint32_t at = wordAt(file, entry) + static_cast<uint32_t>(wordAt(file, entry + 2)) * 16;
        // Both bytes of the word must be in the image. Entries are checked as they are applied, so
        // earlier ones are already patched when this throws.
        if (at + 2 > imageBytes)
            throw LoadError("relocation " + std::to_string(i) + " points outside the load image");
        uint8_t* word = memory.ram(static_cast<uint32_t>(imageSegment) * 16 + at);
        // The sum wraps at 16 bits like any segment value: 0123h loaded at segment 1010h becomes
        // 1133h.
        uint16_t value = static_cast<uint16_t>((word[0] | word[1] << 8) + imageSegment);
        word[0] = static_cast<uint8_t>(value);
        word[1] = static_cast<uint8_t>(value >> 8);
    }
}

// INT 20h at 0, the top of memory at 2, INT 21h/RETF at 50h, and the command
// tail at 80h: its length, its text, a carriage return.
void buildPsp(Machine& machine, uint16_t psp, std::string_view tail) {
    uint8_t* p = machine.memory().ram(static_cast<uint32_t>(psp) * 16);
    std::fill(p, p + 0x100, 0);
    p[0x00] = 0xCD;
    p[0x01] = 0x20;
    // The word A000h, low byte first: ConventionalMemoryEnd as a segment.
    p[0x02] = 0x00;
    p[0x03] = 0xA0;
    p[0x50] = 0xCD;
    p[0x51] = 0x21;
    p[0x52] = 0xCB;
    // The length leaves out the carriage return. With 126 characters that lands at 81h + 7Eh =
    // FFh, the PSP's last byte.
    p[0x80] = static_cast<uint8_t>(tail.size());
    std::copy(tail.begin(), tail.end(), p + 0x81);
    p[0x81 + tail.size()] = 0x0D;
}

}  // namespace

LoadedProgram loadProgram(Machine& machine, const std::vector<uint8_t>& file, std::string_view commandTail) {
    if (commandTail.size() > MaxTail)
        throw std::invalid_argument("the command tail has " + std::to_string(commandTail.size()) +
                                    " characters; DOS allows at most 126");
    MzHeader h = readHeader(file);
    checkSizes(h, file.size());
    uint32_t headerBytes = static_cast<uint32_t>(h.headerParagraphs) * 16;
    uint32_t imageBytes = moduleBytes(h) - headerBytes;

    LoadedProgram program;
    program.pspSegment = ProgramPspSegment;
    // The PSP takes 100h bytes, which is 10h paragraphs, so the image starts right behind it.
    program.imageSegment = static_cast<uint16_t>(ProgramPspSegment + 0x10);
    program.imageLength = imageBytes;
    program.headerStackSegment = h.ss;
    checkMemory(imageBytes, h, program.imageSegment);

    buildPsp(machine, program.pspSegment, commandTail);
    std::copy(file.begin() + headerBytes, file.begin() + headerBytes + imageBytes,
              machine.memory().ram(static_cast<uint32_t>(program.imageSegment) * 16));
    // Has to follow the copy, because it patches the words in guest memory, not in the file.
    relocate(machine, file, h, program.imageSegment, imageBytes);
    // The header's SS and CS count from the image's start, so both need the load segment added.
    program.stack = {static_cast<uint16_t>(program.imageSegment + h.ss), h.sp};
    program.entry = {static_cast<uint16_t>(program.imageSegment + h.cs), h.ip};
    uint32_t pspStart = static_cast<uint32_t>(program.pspSegment) * 16;
    machine.setProgramArea({pspStart, pspStart + 0x100 + imageBytes});
    // Comes after every check that can throw, so a refused file leaves the PSP and tick vector DOS
    // has recorded as they were.
    machine.dos().startProgram(program.pspSegment);
    return program;
}

}  // namespace pc
