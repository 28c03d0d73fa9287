#include "picture/picture.h"

namespace {

// Offsets inside the 51-byte header (image offset minus 3).
constexpr uint8_t WidthField = 8;
constexpr uint8_t HeightField = 10;
constexpr uint8_t BytesPerLineField = 12;
constexpr uint8_t BitsPerPixelField = 14;
constexpr uint8_t CompressionField = 16;
constexpr uint16_t RunLengthCompression = 2;
constexpr uint16_t StackAreaBytes = 512;
constexpr uint16_t BlockEndAt = 0x02;  // in the PSP: the paragraph past the program's block

uint16_t headerWord(Viewer& v, uint8_t field) {
    return wordAt(pictureHeaderBytes(v.platform) + field);
}

}  // namespace

int16_t pictureWidth(Viewer& v) { return static_cast<int16_t>(headerWord(v, WidthField)); }
int16_t pictureHeight(Viewer& v) { return static_cast<int16_t>(headerWord(v, HeightField)); }
int16_t pictureBytesPerLine(Viewer& v) {
    return static_cast<int16_t>(headerWord(v, BytesPerLineField));
}
int16_t pictureBitsPerPixel(Viewer& v) {
    return static_cast<int16_t>(headerWord(v, BitsPerPixelField));
}
bool isRunLengthCoded(Viewer& v) {
    return headerWord(v, CompressionField) == RunLengthCompression;
}

uint8_t paletteComponent(const uint8_t* palette, uint16_t entry, uint8_t component) {
    return palette[entry * 3 + component];
}

void locatePixelData(Viewer& v) {
    uint16_t end = viewerEnd(v.platform);
    v.dataOffset = static_cast<uint16_t>(((end + 15) & ~15u) + StackAreaBytes);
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
