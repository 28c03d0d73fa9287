/*
 * Assembles MZ executables in memory as byte vectors. pictureFile lays out a load image of jump,
 * header fields, palette and pixels, then passes it to mzFile, which computes the size fields and
 * puts the MZ header in front.
 */
#include "mz_files.h"

#include <algorithm>

#include "base/little_endian.h"

namespace pctest {

using base::writeWord;

std::vector<uint8_t> mzFile(const std::vector<uint8_t>& image, MzFields f, bool fillSizes) {
    std::size_t headerBytes = static_cast<std::size_t>(f.headerParagraphs) * 16;
    if (fillSizes) {
        std::size_t total = headerBytes + image.size();
        // Pages round up and a full last page is stored as 0: a 32-byte header and 1539 image
        // bytes make 1571, so 4 pages with 35 bytes in the last.
        f.pages = static_cast<uint16_t>((total + 511) / 512);
        f.lastPageBytes = static_cast<uint16_t>(total % 512);
    }
    std::vector<uint8_t> file(headerBytes, 0);
    // Room for the field writes below even with 0 or 1 header paragraphs.
    if (file.size() < 0x1C) file.resize(0x1C);
    file[0] = 'M';
    file[1] = 'Z';
    const uint16_t fields[] = {f.lastPageBytes, f.pages, f.relocations, f.headerParagraphs, f.minExtra, f.maxExtra,
                               f.ss,            f.sp,    0,             f.ip,               f.cs,       f.relocationTable};
    for (std::size_t i = 0; i < 12; ++i) writeWord(file, 2 + i * 2, fields[i]);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::vector<uint8_t> pictureFile(const Picture& p) {
    std::vector<uint8_t> image(PictureDataOffset, 0);
    image[0] = 0xEB;  // JMP SHORT over the header
    // The jump counts from offset 2: 2 + 34h = 36h, just past the header.
    image[1] = 0x34;
    image[2] = 0x90;
    writeWord(image, 3 + 8, static_cast<uint16_t>(p.width));
    writeWord(image, 3 + 10, static_cast<uint16_t>(p.height));
    writeWord(image, 3 + 12, static_cast<uint16_t>(p.bytesPerLine));
    writeWord(image, 3 + 14, static_cast<uint16_t>(p.bitsPerPixel));
    writeWord(image, 3 + 16, p.compression);
    std::copy(p.palette.begin(), p.palette.end(), image.begin() + 0x36);
    image.insert(image.end(), p.pixels.begin(), p.pixels.end());
    // headerLong, the header's first field: the image's length, as our writer stores it.
    auto length = static_cast<uint32_t>(image.size());
    // Written after the pixels are appended, because the length includes them.
    base::writeLong(image, 3, length);
    MzFields fields;
    fields.ss = PictureStackSegment;
    return mzFile(image, fields);
}

}  // namespace pctest
