// The EGA's and VGA's I/O ports, as the adapter decodes them and the BIOS
// and the machine's record use them. The CRT controller and input status 1
// answer at 3Bxh or 3Dxh, as misc output bit 0 selects.
#pragma once
#include <cstdint>

namespace pc::vga_ports {

// 3C0h-3CFh, wherever the CRTC sits. The attribute controller takes index
// and data in turn at 3C0h (a flip-flop says which) and reads at 3C1h. The
// EGA's registers are write-only; the VGA's read back, misc output at 3CCh.
constexpr uint16_t FixedFirst = 0x3C0, FixedLast = 0x3CF;
constexpr uint16_t Attribute = 0x3C0, AttributeRead = 0x3C1;
constexpr uint16_t MiscWrite = 0x3C2, MiscRead = 0x3CC;
constexpr uint16_t SequencerIndex = 0x3C4, SequencerData = 0x3C5;
constexpr uint16_t DacPixelMask = 0x3C6, DacReadIndex = 0x3C7, DacWriteIndex = 0x3C8, DacData = 0x3C9;
constexpr uint16_t GraphicsIndex = 0x3CE, GraphicsData = 0x3CF;

// The CRTC's index and data ports and input status 1 (reading it also sets
// the attribute flip-flop to index).
struct CrtcPorts {
    uint16_t index, data, status;
};
constexpr CrtcPorts MonochromeCrtc{0x3B4, 0x3B5, 0x3BA}, ColourCrtc{0x3D4, 0x3D5, 0x3DA};

// Misc output bit 0: colour addressing (3Dxh), else monochrome (3Bxh).
constexpr uint8_t ColourAddressing = 0x01;
constexpr CrtcPorts crtcPorts(uint8_t misc) { return misc & ColourAddressing ? ColourCrtc : MonochromeCrtc; }

}  // namespace pc::vga_ports
