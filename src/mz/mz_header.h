// The DOS MZ executable header in front of the load image.
//
//   00h "MZ"          02h bytes in last page   04h pages of 512 bytes
//   06h relocations   08h header paragraphs    0Ah min extra  0Ch max extra
//   0Eh SS            10h SP                   12h checksum
//   14h IP            16h CS                   18h relocation table offset
//   1Ah overlay       1Ch..3Fh zero (our files have a 64-byte header)
#pragma once
#include <cstddef>
#include <cstdint>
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

// Reads the header and checks it as DOS does before loading: the signature
// ("MZ", or "ZM" as DOS also takes it), a header that lies in the file, sizes
// that do not go beyond the file. Throws HeaderError.
MzHeader readMzHeader(std::span<const uint8_t> file);

// The header of a file of `fileSize` bytes (64-byte header included) whose
// stack starts at image paragraph `stackSegment`.
MzHeader mzHeaderFor(uint32_t fileSize, uint16_t stackSegment);

// The 64 header bytes.
void storeMzHeader(const MzHeader&, std::span<uint8_t, MzHeaderBytes> out);

}  // namespace mz
