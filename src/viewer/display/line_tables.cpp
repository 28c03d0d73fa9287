#include "display/display.h"

namespace {

// Interleaved memory keeps scan line y in bank (y mod banks), 2000h apart.
constexpr uint16_t InterleaveBankBytes = 0x2000;

constexpr uint16_t ChipBankMask = 0x00FF, ChipCrossing = 0xFF00;
constexpr uint16_t VesaBankMask = 0x7FFF, VesaCrossing = 0x1000;

constexpr uint8_t WinGranularityField = 0x04;
constexpr uint8_t WinSizeField = 0x06;
constexpr uint8_t BytesPerScanLineField = 0x10;
constexpr uint8_t YResolutionField = 0x14;

// Line y starts at pitch x y in video memory. A line that starts within
// pitch + 2 bytes of its bank's end is marked as one that may run on into
// the next bank, so the copy watches for the window's end.
void buildBankedLines(Viewer& v, int16_t lines, uint16_t pitch, uint16_t bankMask,
                      uint16_t crossing) {
    uint16_t threshold = static_cast<uint16_t>(65534 - pitch);
    for (int16_t y = 0; y < lines; ++y) {
        uint32_t linear = static_cast<uint32_t>(pitch) * static_cast<uint16_t>(y);
        BankedLine& line = v.lineTable.banked[y];
        line.offset = static_cast<uint16_t>(linear);
        line.bankWord = static_cast<uint16_t>((linear >> 16) & bankMask);
        if (line.offset >= threshold) line.bankWord |= crossing;
    }
}

}  // namespace

void buildLineTable(Viewer& v, int16_t lines, uint16_t bytesPerLine, uint8_t banks) {
    for (int16_t y = 0; y < lines; ++y) {
        v.lineTable.offsets[y] = static_cast<uint16_t>(bytesPerLine * (y / banks) +
                                                       InterleaveBankBytes * (y % banks));
    }
}

void buildBankedLineTable(Viewer& v) {
    buildBankedLines(v, v.geometry.screenHeight, static_cast<uint16_t>(v.geometry.screenWidth),
                     ChipBankMask, ChipCrossing);
}

// The table has room for 480 lines: a YResolution above that builds 480, one
// below builds only its own lines, and the mode then shows that many.
int16_t buildVesaLineTable(Viewer& v) {
    const uint8_t* info = v.scratch.vbe.modeInfo;
    uint16_t resolution = base::readWord(info + YResolutionField);
    int16_t lines = resolution < LineTableEntries ? static_cast<int16_t>(resolution)
                                                  : static_cast<int16_t>(LineTableEntries);
    buildBankedLines(v, lines, base::readWord(info + BytesPerScanLineField), VesaBankMask, VesaCrossing);
    return lines;
}

// A granularity of 0 has no quotient; like any quotient that is not a power
// of two from 2 to 64, it leaves positions equal to bank numbers.
uint16_t vesaGranularityShift(Viewer& v) {
    const uint8_t* info = v.scratch.vbe.modeInfo;
    uint16_t granularity = base::readWord(info + WinGranularityField);
    if (granularity == 0) return 0;
    uint16_t quotient = static_cast<uint16_t>(base::readWord(info + WinSizeField) / granularity);
    for (uint16_t shift = 6; shift > 0; --shift)
        if (quotient == 1u << shift) return shift;
    return 0;
}
