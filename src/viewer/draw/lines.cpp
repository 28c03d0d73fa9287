#include "draw/draw.h"

#include "display/display.h"
#include "picture/picture.h"

namespace {

constexpr uint8_t RunMarker = 0xC0;  // both top bits set: a run
constexpr uint8_t RunCountMask = 0x3F;

// Runs up to this long take one unconditional store, which the line buffer's
// slack has room for.
constexpr int32_t ShortRun = LineBufferSlack;

void storeWord(uint8_t* at, uint32_t pattern) { __builtin_memcpy(at, &pattern, 4); }

// Stores `count` copies of `value` at `out`, of which only the first `room`
// count. Short runs, nearly all of them, take one unconditional 16-byte store
// whose surplus lands where the next code writes or where nothing is shown;
// the line buffer has room for it.
void storeRun(uint8_t* out, int32_t count, int32_t room, uint8_t value) {
    uint32_t pattern = value * 0x01010101u;
    for (int32_t i = 0; i < ShortRun; i += 4) storeWord(out + i, pattern);
    int32_t end = count < room ? count : room;
    for (int32_t i = ShortRun; i < end; i += 4) storeWord(out + i, pattern);
}

// Makes sure both bytes of the next code are in the chunk; none once the
// chunk is used up past the image's end, where every byte reads as 0.
inline const uint8_t* nextCode(Viewer& v, SourceCursor& source) {
    uint32_t at = source.offset - source.chunkStart;
    if (at + 1 >= source.chunkBytes) {
        if (source.offset >= v.imageEnd) return nullptr;
        source = sourceChunkAt(v, source.offset);
        at = 0;
    }
    return v.scratch.drawing.chunk + at;
}

// Stores `count` bytes from `from` at `destinationOffset` on, mapping the next
// bank when the window's end is passed: after the byte at FFFFh, the rest
// goes to the start of the window.
void storeAcrossBanks(Viewer& v, uint16_t destinationOffset, const uint8_t* from, uint16_t count) {
    uint32_t roomInBank = 0x10000u - destinationOffset;
    uint16_t first = count < roomInBank ? count : static_cast<uint16_t>(roomInBank);
    uint16_t segment = v.geometry.videoSegment;
    copyNearToFar(v.platform, FarAddress{segment, destinationOffset}, from, first);
    if (first < roomInBank) return;
    selectBank(v, static_cast<uint16_t>(v.banks.currentBank + 1));
    copyNearToFar(v.platform, FarAddress{segment, 0}, from + first, static_cast<uint16_t>(count - first));
}

// The raw line in two blocks split at the window's end, as a byte copy that
// checks the offset after every store would leave it.
void copyRawAcrossBanks(Viewer& v, uint16_t destinationOffset) {
    uint16_t count = static_cast<uint16_t>(v.drawing.copyLength);
    uint32_t roomInBank = 0x10000u - destinationOffset;
    uint16_t first = count < roomInBank ? count : static_cast<uint16_t>(roomInBank);
    uint16_t segment = v.geometry.videoSegment;
    copySourceBlock(v, FarAddress{segment, destinationOffset}, first, first);
    if (first < roomInBank) return;
    selectBank(v, static_cast<uint16_t>(v.banks.currentBank + 1));
    copySourceBlock(v, FarAddress{segment, 0}, static_cast<uint16_t>(count - first),
                    static_cast<uint16_t>(count - first));
}

// Decodes whole codes until the row has at least rowLength bytes; the first
// copyLength of them are gathered in the line buffer, the rest (a wider
// picture, or a run that overshoots the row) are dropped. A run count of 0
// produces nothing. Past the image's end the zeros are single-byte codes
// for 0, taken for the rest of the row at once: a header's row of 32 KB
// over a few bytes of data costs no more than the part that is shown.
void decodeRowToBuffer(Viewer& v) {
    DrawingState& d = v.drawing;
    const int32_t copyLength = d.copyLength;
    const int32_t rowLength = d.rowLength;
    uint8_t* const line = v.scratch.drawing.lineBuffer;
    SourceCursor source = sourceCursor(v);
    const uint32_t rowStart = source.offset;
    int32_t produced = 0;
    do {
        const uint8_t* code = nextCode(v, source);
        if (!code) {
            for (int32_t i = produced; i < copyLength; ++i) line[i] = 0;
            source.offset += static_cast<uint32_t>(rowLength > produced ? rowLength - produced : 1);
            break;
        }
        if ((code[0] & RunMarker) != RunMarker) {
            if (produced < copyLength) line[produced] = code[0];
            ++produced;
            ++source.offset;
            continue;
        }
        int32_t count = code[0] & RunCountMask;
        if (produced < copyLength) storeRun(line + produced, count, copyLength - produced, code[1]);
        produced += count;
        source.offset += 2;
    } while (produced < rowLength);
    keepSourcePosition(v, source.offset);
    d.sourceAdvance += source.offset - rowStart;
}

}  // namespace

void copyLine(Viewer& v, uint16_t destinationOffset) {
    if (v.drawing.runLength) {
        decodeRunLengthLine(v, destinationOffset);
        return;
    }
    const DrawingState& d = v.drawing;
    copySourceBlock(v, FarAddress{v.geometry.videoSegment, destinationOffset},
                    static_cast<uint16_t>(d.copyLength), static_cast<uint16_t>(d.rowLength));
}

// The decoded row is stored as one block.
void decodeRunLengthLine(Viewer& v, uint16_t destinationOffset) {
    decodeRowToBuffer(v);
    copyNearToFar(v.platform, FarAddress{v.geometry.videoSegment, destinationOffset},
                  v.scratch.drawing.lineBuffer, static_cast<uint16_t>(v.drawing.copyLength));
}

void decodeRunLengthLineBanked(Viewer& v, uint16_t destinationOffset) {
    decodeRowToBuffer(v);
    storeAcrossBanks(v, destinationOffset, v.scratch.drawing.lineBuffer,
                     static_cast<uint16_t>(v.drawing.copyLength));
}

// Only lines that may cross pay for the check of the window's end; most
// lines are in the bank already mapped, and skip the call.
void copyBankedLine(Viewer& v, BankedLine line) {
    if (static_cast<uint8_t>(line.bankWord) != v.banks.currentBank) selectBank(v, line.bankWord);
    if ((line.bankWord >> 8) == 0) {
        copyLine(v, line.offset);
    } else if (v.drawing.runLength) {
        decodeRunLengthLineBanked(v, line.offset);
    } else {
        copyRawAcrossBanks(v, line.offset);
    }
}
