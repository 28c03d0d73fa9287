#include "mz/mz_header.h"

#include <algorithm>
#include <string>

#include "picturefile/bytes.h"
#include "picturefile/stack_area.h"

namespace mz {
namespace {

using picturefile::readWord;
using picturefile::writeWord;

constexpr uint32_t PageBytes = 512;
constexpr std::size_t FixedFieldsEnd = 0x1C;  // past the overlay number

std::string bytesText(uint64_t n) { return std::to_string(n) + " bytes"; }

void checkSignature(std::span<const uint8_t> file) {
    bool signature = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') ||
                                          (file[0] == 'Z' && file[1] == 'M'));
    if (!signature)
        throw HeaderError("not a DOS executable (no \"MZ\" signature)");
    if (file.size() < FixedFieldsEnd)
        throw HeaderError("truncated MZ header (" + bytesText(file.size()) + ", needs " +
                          bytesText(FixedFieldsEnd) + ")");
}

void checkSizes(const MzHeader& mz, std::size_t fileSize) {
    if (mz.bytesInLastPage >= PageBytes)
        throw HeaderError("MZ header: bytes in the last page is " +
                          std::to_string(mz.bytesInLastPage) + ", above 511");
    if (mz.headerSize() < FixedFieldsEnd)
        throw HeaderError("MZ header: header size of " + std::to_string(mz.headerParagraphs) +
                          " paragraphs is too small");
    if (mz.describedFileSize() > fileSize)
        throw HeaderError("file is truncated: " + bytesText(fileSize) +
                          ", the MZ header describes " + bytesText(mz.describedFileSize()));
    if (mz.headerSize() > mz.describedFileSize())
        throw HeaderError("MZ header: header of " + bytesText(mz.headerSize()) +
                          " is larger than the described file of " +
                          bytesText(mz.describedFileSize()));
}

}  // namespace

uint32_t MzHeader::describedFileSize() const {
    if (pages == 0) return 0;
    uint32_t full = pages * PageBytes;
    return bytesInLastPage == 0 ? full : full - PageBytes + bytesInLastPage;
}

MzHeader readMzHeader(std::span<const uint8_t> file) {
    checkSignature(file);
    MzHeader mz;
    mz.bytesInLastPage = readWord(file, 0x02);
    mz.pages = readWord(file, 0x04);
    mz.relocations = readWord(file, 0x06);
    mz.headerParagraphs = readWord(file, 0x08);
    mz.minExtraParagraphs = readWord(file, 0x0A);
    mz.maxExtraParagraphs = readWord(file, 0x0C);
    mz.stackSegment = readWord(file, 0x0E);
    mz.stackPointer = readWord(file, 0x10);
    mz.checksum = readWord(file, 0x12);
    mz.instructionPointer = readWord(file, 0x14);
    mz.codeSegment = readWord(file, 0x16);
    mz.relocationTableOffset = readWord(file, 0x18);
    mz.overlay = readWord(file, 0x1A);
    checkSizes(mz, file.size());
    return mz;
}

MzHeader mzHeaderFor(uint32_t fileSize, uint16_t stackSegment) {
    MzHeader mz;
    mz.bytesInLastPage = static_cast<uint16_t>(fileSize % PageBytes);
    mz.pages = static_cast<uint16_t>((fileSize + PageBytes - 1) / PageBytes);
    mz.relocations = 0;
    mz.headerParagraphs = MzHeaderBytes / 16;
    mz.minExtraParagraphs = 0;  // the stack lies inside the image
    mz.maxExtraParagraphs = 0xFFFF;
    mz.stackSegment = stackSegment;
    mz.stackPointer = picturefile::StackAreaBytes;  // the top of the stack area
    mz.instructionPointer = 0;
    mz.codeSegment = 0;
    mz.relocationTableOffset = MzHeaderBytes;  // empty table at the header's end
    return mz;
}

void storeMzHeader(const MzHeader& mz, std::span<uint8_t, MzHeaderBytes> out) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    out[0] = 'M';
    out[1] = 'Z';
    writeWord(out, 0x02, mz.bytesInLastPage);
    writeWord(out, 0x04, mz.pages);
    writeWord(out, 0x06, mz.relocations);
    writeWord(out, 0x08, mz.headerParagraphs);
    writeWord(out, 0x0A, mz.minExtraParagraphs);
    writeWord(out, 0x0C, mz.maxExtraParagraphs);
    writeWord(out, 0x0E, mz.stackSegment);
    writeWord(out, 0x10, mz.stackPointer);
    writeWord(out, 0x12, mz.checksum);
    writeWord(out, 0x14, mz.instructionPointer);
    writeWord(out, 0x16, mz.codeSegment);
    writeWord(out, 0x18, mz.relocationTableOffset);
    writeWord(out, 0x1A, mz.overlay);
}

}  // namespace mz
