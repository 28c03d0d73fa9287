// The adapter ports and fixed addresses the viewer uses, in one place.
#pragma once
#include <stdint.h>

namespace port {

// Monochrome (MDA, Hercules) and the VGA in monochrome addressing.
constexpr uint16_t MonochromeCrtcIndex = 0x3B4;
constexpr uint16_t MonochromeCrtcData = 0x3B5;
constexpr uint16_t MonochromeModeControl = 0x3B8;
constexpr uint16_t MonochromeStatus = 0x3BA;
constexpr uint16_t HerculesConfig = 0x3BF;  // also the first byte of the ET4000 key

// EGA and VGA.
constexpr uint16_t AttributeController = 0x3C0;  // index and data writes
constexpr uint16_t AttributeRead = 0x3C1;
constexpr uint16_t SequencerIndex = 0x3C4;
constexpr uint16_t SequencerData = 0x3C5;
constexpr uint16_t DacPixelMask = 0x3C6;
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t MiscOutputRead = 0x3CC;  // bit 0: colour (3Dxh) addressing
constexpr uint16_t TsengSegmentSelect = 0x3CD;
constexpr uint16_t GraphicsIndex = 0x3CE;
constexpr uint16_t GraphicsData = 0x3CF;
constexpr uint16_t ColourCrtcIndex = 0x3D4;
constexpr uint16_t ColourModeControl = 0x3D8;
constexpr uint16_t ColourStatus = 0x3DA;
constexpr uint16_t OakIndex = 0x3DE;

// Colour addressing moves the CRTC, mode control and status ports from 3Bxh
// to 3Dxh.
constexpr uint16_t ColourOffset = ColourStatus - MonochromeStatus;

}  // namespace port

namespace segment {
constexpr uint16_t EgaVgaVideo = 0xA000;
constexpr uint16_t HerculesVideo = 0xB000;
constexpr uint16_t CgaVideo = 0xB800;
constexpr uint16_t VideoRom = 0xC000;
}  // namespace segment
