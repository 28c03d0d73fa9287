// The DOS MZ executable header in front of the load image: the words of
// MzFields from 02h to 1Bh behind the "MZ" signature, then (in our files, whose
// header is 64 bytes) zeros to 3Fh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>

namespace mz {

inline constexpr std::size_t MzHeaderBytes = 64;

// What DOS would refuse to load; callers put the file's name in front.
class HeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MzHeader {
    uint16_t bytesInLastPage = 0;
    uint16_t pages = 0;
    uint16_t relocations = 0;
    uint16_t headerParagraphs = 0;
    uint16_t minExtraParagraphs = 0;
    uint16_t maxExtraParagraphs = 0;
    uint16_t stackSegment = 0;
    uint16_t stackPointer = 0;
    uint16_t checksum = 0;
    uint16_t instructionPointer = 0;
    uint16_t codeSegment = 0;
    uint16_t relocationTableOffset = 0;
    uint16_t overlay = 0;

    // The file size the header describes: the pages, the last one partly used
    // unless bytesInLastPage is 0.
    uint32_t describedFileSize() const;
    uint32_t headerSize() const { return headerParagraphs * 16u; }
    // Where the load image starts and ends in the file.
    uint32_t imageStart() const { return headerSize(); }
    uint32_t imageEnd() const { return describedFileSize(); }
};

// One word of the header: where it lies, and how `info` names and shows it.
struct MzField {
    std::size_t offset;
    uint16_t MzHeader::*member;
    const char* key;    // JSON member name
    const char* label;  // text label, behind "MZ "
    bool shownInHex;    // segments, offsets and the checksum
};

// Every field, in the header's order: what reading, writing and `info` go by.
inline constexpr MzField MzFields[] = {
    {0x02, &MzHeader::bytesInLastPage, "bytesInLastPage", "bytes in last page", false},
    {0x04, &MzHeader::pages, "pages", "pages", false},  // of 512 bytes
    {0x06, &MzHeader::relocations, "relocations", "relocations", false},
    {0x08, &MzHeader::headerParagraphs, "headerParagraphs", "header paragraphs", false},
    {0x0A, &MzHeader::minExtraParagraphs, "minExtraParagraphs", "min extra paragraphs", false},
    {0x0C, &MzHeader::maxExtraParagraphs, "maxExtraParagraphs", "max extra paragraphs", false},
    {0x0E, &MzHeader::stackSegment, "stackSegment", "initial SS", true},
    {0x10, &MzHeader::stackPointer, "stackPointer", "initial SP", true},
    {0x12, &MzHeader::checksum, "checksum", "checksum", true},
    {0x14, &MzHeader::instructionPointer, "instructionPointer", "initial IP", true},
    {0x16, &MzHeader::codeSegment, "codeSegment", "initial CS", true},
    {0x18, &MzHeader::relocationTableOffset, "relocationTableOffset", "relocation table offset", true},
    {0x1A, &MzHeader::overlay, "overlay", "overlay", false},
};

// Past the last field: the least header DOS reads.
inline constexpr std::size_t MzFixedFieldsEnd = MzFields[std::size(MzFields) - 1].offset + 2;

// Reads the header and checks it as DOS does before loading: the signature
// ("MZ", or "ZM" as DOS also takes it), a header that lies in the file, sizes
// that do not go beyond the file. Throws HeaderError.
MzHeader readMzHeader(std::span<const uint8_t> file);

// The 64 header bytes.
void storeMzHeader(const MzHeader&, std::span<uint8_t, MzHeaderBytes> out);

}  // namespace mz
