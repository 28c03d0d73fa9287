// The viewer's whole state, in one place, with the values it starts with.
//
// On DOS one instance lies in the program image (constant-initialised, so no
// constructor runs); on the host each run builds a fresh one. Every routine of
// the core takes the Viewer it works on.
#pragma once
#include <stdint.h>

#include "base/little_endian.h"
#include "base/picture_layout.h"
#include "platform/platform.h"

// The super VGA codes are the BIOS or VBE mode number of that adapter's
// 640 by 480, 256-colour mode; they, and VGA's below them, are higher than
// the other adapters' codes.
enum DisplayType : int16_t {
    DisplayNone = -1,
    DisplayCGA = 1,
    DisplayEGA = 3,
    DisplayHercules = 7,
    DisplayVGA = 9,
    DisplayTsengET4000 = 0x2E,
    DisplayOak = 0x53,
    DisplayTrident8900 = 0x5D,
    DisplayParadise = 0x5F,
    DisplayATI = 0x62,
    DisplayVESA = 0x101,
};

// A far pointer is its offset word, then its segment.
inline FarAddress farAddressAt(const uint8_t* at) { return FarAddress{base::readWord(at + 2), base::readWord(at)}; }

constexpr int LineTableEntries = 480;
constexpr int LineBufferBytes = 640;   // the widest screen line of any mode
constexpr int LineBufferSlack = 16;    // what the decoder's run stores may overrun
// Pixel data read ahead per refill: as much as fills the line buffer's share
// of the scratch storage up to the working palette's size.
constexpr int SourceChunkBytes = 112;

// Flags hold 0 for off and all ones for on; they are tested for nonzero.
struct ViewSettings {
    int16_t displayType = DisplayNone;
    uint8_t bankedLines = 0;  // on exactly for the super VGA types
    uint8_t keepGraphics = 0;
    int16_t waitSeconds = -1;  // -1: wait for a key; 0: none; 1 to 99 seconds
    uint16_t keyInterrupts = 0;
    uint8_t fadeEnabled = 0;
};

// The timed wait, shared with the timer-tick handler: the main flow sets the
// countdown once, the handler alone changes it after that.
struct TimedWait {
    uint16_t tickCountdown = 0;
    FarAddress savedTickVector = {0, 0};
};

struct ScreenGeometry {
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    int16_t screenBytesPerLine = 0;
    uint16_t videoSegment = 0;
};

// A line of a super VGA mode: where it starts in the 64 KB window, and the
// bank word: low byte the bank, high byte nonzero when the line may run on
// into the next bank.
struct BankedLine {
    uint16_t offset;
    uint16_t bankWord;
};

// One entry per screen line: a 16-bit offset into videoSegment on the
// standard adapters, a BankedLine on the super VGA ones.
// Its larger form is the one initialised, so every byte starts at zero on
// both builds: the DOS image's constant-initialised state, the host's fresh one.
union LineTable {
    uint16_t offsets[LineTableEntries];
    BankedLine banked[LineTableEntries] = {};
};

struct BankState {
    uint16_t currentBank = 0xFFFF;  // 0xFFFF: no bank known
    uint16_t granularityShift = 0;  // VESA: 64 KB banks to window positions
    uint16_t atiExtPort = 0;
    // VESA: the mode's window function; segment 0 means there is none.
    FarAddress windowFunction = {0, 0};
};

// Buffers whose lifetimes do not overlap share one piece of the image: the
// command tail serves the parse, the BIOS and VBE blocks detection and the
// mode set, the line buffer and the pixel data read ahead the drawing that
// follows, the working palette the fades after it (the palette loads of the
// mode set, which show it while fading, clear it first).
union Scratch {
    struct {
        uint8_t lineBuffer[LineBufferBytes + LineBufferSlack];
        uint8_t chunk[SourceChunkBytes];
    } drawing = {};
    uint8_t commandTail[132];  // PSP offsets 80h to FFh, and four zeros behind
    uint8_t biosState[64];
    struct {
        uint8_t controllerInfo[262];
        uint8_t modeInfo[256];
    } vbe;
    uint8_t workingPalette[base::PaletteBytes];
};

// Where the next pixel data byte comes from. Positions are image offsets, so
// reads never depend on segment wrap-around; bytes at or past the image's end
// read as zero.
struct PixelSource {
    uint32_t readOffset = 0;   // the next byte to deliver
    uint32_t chunkStart = 0;   // image offset of chunk[0]
    uint16_t chunkBytes = 0;   // 0: nothing read yet; the bytes are Scratch's
};

struct DrawingState {
    // Image offset of the current line's first stored byte. Counting from the
    // image's start, not by segment and offset, keeps the walk the same
    // wherever DOS loaded the image, even for headers that send it past 1 MB.
    uint32_t lineStart = 0;
    int16_t lineIndex = 0;
    int16_t copyLength = 0;
    int16_t rowLength = 0;
    bool runLength = false;  // the header's coding, read once as drawing begins
    // What the line's codes took: zero runs can make one row's codes run
    // past 64 KB, and a 16-bit count would send the next line back into them.
    uint32_t sourceAdvance = 0;
};

struct Viewer {
    Platform& platform;

    uint16_t dataOffset = 0;  // image offset of the pixel data, set at start-up
    uint32_t imageEnd = 0;    // image offset of the program's memory block's end, set with it
    ViewSettings settings;
    ScreenGeometry geometry;
    LineTable lineTable;
    BankState banks;
    DrawingState drawing;
    PixelSource source;
    Scratch scratch;
    TimedWait wait;
    uint8_t exitCode = 0;

    explicit constexpr Viewer(Platform& p) : platform(p) {}
};

// The program's entry: runs the whole sequence and ends through DOS.
[[noreturn]] void runViewer(Viewer&);
