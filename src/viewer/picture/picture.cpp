#include "picture/picture.h"

#include "base/little_endian.h"
#include "base/picture_layout.h"

namespace {

constexpr uint16_t BlockEndAt = 0x02;  // in the PSP: the paragraph past the program's block

// Where the field at image offset `field` lies in the header's bytes.
constexpr uint8_t inHeader(size_t field) { return static_cast<uint8_t>(field - base::PictureHeaderOffset); }

uint16_t headerWord(Viewer& v, uint8_t inHeader) {
    return base::readWord(pictureHeaderBytes(v.platform) + inHeader);
}

}  // namespace

int16_t pictureWidth(Viewer& v) { return static_cast<int16_t>(headerWord(v, inHeader(base::WidthField))); }
int16_t pictureHeight(Viewer& v) { return static_cast<int16_t>(headerWord(v, inHeader(base::HeightField))); }
int16_t pictureBytesPerLine(Viewer& v) {
    return static_cast<int16_t>(headerWord(v, inHeader(base::BytesPerLineField)));
}
int16_t pictureBitsPerPixel(Viewer& v) {
    return static_cast<int16_t>(headerWord(v, inHeader(base::BitsPerPixelField)));
}
bool isRunLengthCoded(Viewer& v) {
    return headerWord(v, inHeader(base::CompressionField)) == base::RunLengthCompression;
}

uint8_t paletteComponent(const uint8_t* palette, uint16_t entry, uint8_t component) {
    return palette[entry * 3 + component];
}

void locatePixelData(Viewer& v) {
    uint16_t end = viewerEnd(v.platform);
    v.dataOffset = static_cast<uint16_t>(((end + 15) & ~15u) + base::StackAreaBytes);
    uint16_t blockEnd = readFarWord(v.platform, FarAddress{programSegmentPrefix(v.platform), BlockEndAt});
    uint16_t image = imageSegment(v.platform);
    v.imageEnd = blockEnd > image ? static_cast<uint32_t>(blockEnd - image) << 4 : 0;
}

SourceCursor sourceCursor(Viewer& v) {
    const PixelSource& s = v.source;
    return SourceCursor{s.readOffset, s.chunkStart, s.chunkBytes};
}

SourceCursor sourceChunkAt(Viewer& v, uint32_t offset) {
    PixelSource& s = v.source;
    uint32_t available = imageBytesFrom(v, offset);
    uint16_t count = available < SourceChunkBytes ? static_cast<uint16_t>(available)
                                                  : SourceChunkBytes;
    if (count > 0) copyFarToNear(v.platform, v.scratch.drawing.chunk, imageAddress(v, offset), count);
    for (uint16_t i = count; i < SourceChunkBytes; ++i) v.scratch.drawing.chunk[i] = 0;
    s.chunkStart = offset;
    s.chunkBytes = SourceChunkBytes;
    return SourceCursor{offset, offset, SourceChunkBytes};
}
