// The picture inside the program image: header fields, palette, pixel data.
#pragma once
#include "viewer.h"

// The header fields the viewer reads (image offsets 0Bh to 14h); the stored
// dataOffset is never read.
int16_t pictureWidth(Viewer&);
int16_t pictureHeight(Viewer&);
int16_t pictureBytesPerLine(Viewer&);
int16_t pictureBitsPerPixel(Viewer&);
bool isRunLengthCoded(Viewer&);

// Palette entry n, component c (0 red, 1 green, 2 blue), 0 to 255.
uint8_t paletteComponent(const uint8_t* palette, uint16_t entry, uint8_t component);

// Sets dataOffset from the viewer's own size: the pixel data lies behind the
// viewer, rounded up to a paragraph, and its 512-byte stack. Sets imageEnd
// to the end of the program's memory block (the PSP's word at 2): DOS does
// not say how much of the block it loaded, and no field of the picture
// header does for every writer, so the block is the one bound.
void locatePixelData(Viewer&);

// ---- Reading the pixel data ---------------------------------------------------
// The far address of an image offset, with the offset part below 16.
inline FarAddress imageAddress(Viewer& v, uint32_t imageOffset) {
    return FarAddress{static_cast<uint16_t>(imageSegment(v.platform) + (imageOffset >> 4)),
                      static_cast<uint16_t>(imageOffset & 15)};
}
// Bytes of the image from `imageOffset` on (0 at or past its end).
inline uint32_t imageBytesFrom(Viewer& v, uint32_t imageOffset) {
    return imageOffset < v.imageEnd ? v.imageEnd - imageOffset : 0;
}

// The chunk stays: the image never changes, so what it holds stays true, and
// the next line's codes often begin inside it. These few steps of every line
// are here, in the header, so that the host build, which has no link-time
// inlining, need not call for them.
inline void startReadingAt(Viewer& v, uint32_t imageOffset) { v.source.readOffset = imageOffset; }

// A decoder's view of the pixel data, held in its own locals: stores into the
// line buffer cannot then disturb the position, which keeps the per-byte path
// short. It is small enough to travel in registers, so its address never
// escapes. The bytes are those of the scratch chunk; past the image's end, zeros.
struct SourceCursor {
    uint32_t offset;      // the next byte to deliver
    uint32_t chunkStart;  // image offset of chunk[0]
    uint16_t chunkBytes;  // 0: nothing read ahead
};

SourceCursor sourceCursor(Viewer&);
// Reads the chunk that starts at `offset`.
SourceCursor sourceChunkAt(Viewer&, uint32_t offset);
// Where the next decoder, or the next plane row, goes on reading.
inline void keepSourcePosition(Viewer& v, uint32_t offset) { v.source.readOffset = offset; }

// Copies `count` bytes from the read position to video memory as one block and
// moves the read position on by `advance`. What lies past the image's end
// arrives as zeros. The position moves first, so that a whole block, as
// nearly every line is, ends the work with its copy.
inline void copySourceBlock(Viewer& v, FarAddress to, uint16_t count, uint16_t advance) {
    uint32_t available = imageBytesFrom(v, v.source.readOffset);
    FarAddress from = imageAddress(v, v.source.readOffset);
    v.source.readOffset += advance;
    if (available >= count) {
        if (count > 0) copyFarToFar(v.platform, to, from, count);
        return;
    }
    uint16_t present = static_cast<uint16_t>(available);
    if (present > 0) copyFarToFar(v.platform, to, from, present);
    fillFarBytes(v.platform, FarAddress{to.segment, static_cast<uint16_t>(to.offset + present)}, 0,
                 static_cast<uint16_t>(count - present));
}
