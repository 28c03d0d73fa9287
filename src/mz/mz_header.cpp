/*
 * Turns the first bytes of a DOS executable into an MzHeader and back. Reading checks the
 * signature and length first, then loads the words listed in MzFields, then compares the sizes
 * they give with each other and with the file. Writing goes by the same table but checks no sizes.
 */
#include "mz/mz_header.h"

#include <algorithm>
#include <string>

#include "base/little_endian.h"

namespace mz {
namespace {

constexpr uint32_t PageBytes = 512;

std::string bytesText(uint64_t n) { return std::to_string(n) + " bytes"; }

void checkSignature(std::span<const uint8_t> file) {
    bool signature = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') ||
                                          (file[0] == 'Z' && file[1] == 'M'));
    if (!signature)
        throw HeaderError("not a DOS executable (no \"MZ\" signature)");
    if (file.size() < MzFixedFieldsEnd)
        throw HeaderError("truncated MZ header (" + bytesText(file.size()) + ", needs " +
                          bytesText(MzFixedFieldsEnd) + ")");
}

void checkSizes(const MzHeader& mz, std::size_t fileSize) {
    if (mz.bytesInLastPage >= PageBytes)
        throw HeaderError("MZ header: bytes in the last page is " +
                          std::to_string(mz.bytesInLastPage) + ", above 511");
    // MzFixedFieldsEnd is 28, so 1 paragraph (16 bytes) is refused and 2 (32 bytes) pass.
    if (mz.headerSize() < MzFixedFieldsEnd)
        throw HeaderError("MZ header: header size of " + std::to_string(mz.headerParagraphs) +
                          " paragraphs is too small");
    if (mz.describedFileSize() > fileSize)
        throw HeaderError("file is truncated: " + bytesText(fileSize) +
                          ", the MZ header describes " + bytesText(mz.describedFileSize()));
    // Catches a page count of 0 too: the described size is then 0, and the header is at least 32
    // bytes here.
    if (mz.headerSize() > mz.describedFileSize())
        throw HeaderError("MZ header: header of " + bytesText(mz.headerSize()) +
                          " is larger than the described file of " +
                          bytesText(mz.describedFileSize()));
}

}  // namespace

uint32_t MzHeader::describedFileSize() const {
    if (pages == 0) return 0;
    uint32_t full = pages * PageBytes;
    // 3 pages with 100 bytes in the last give 1536 - 512 + 100 = 1124.
    return bytesInLastPage == 0 ? full : full - PageBytes + bytesInLastPage;
}

MzHeader readMzHeader(std::span<const uint8_t> file) {
    // Must precede the loop, which reads up to byte 27 of the file.
    checkSignature(file);
    MzHeader mz;
    for (const MzField& f : MzFields) mz.*f.member = base::readWord(file, f.offset);
    checkSizes(mz, file.size());
    return mz;
}

void storeMzHeader(const MzHeader& mz, std::span<uint8_t, MzHeaderBytes> out) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    out[0] = 'M';
    out[1] = 'Z';
    for (const MzField& f : MzFields) base::writeWord(out, f.offset, mz.*f.member);
}

}  // namespace mz
