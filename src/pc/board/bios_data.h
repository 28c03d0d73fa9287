// The BIOS data area at 0040:0000: the words and bytes of it that the BIOS
// keeps and programs read.
#pragma once
#include <cstdint>

#include "pc/ground/memory.h"

namespace pc::bios_data {

constexpr uint16_t Segment = 0x0040;

constexpr FarPointer EquipmentWord{Segment, 0x10}, MemorySize{Segment, 0x13};
// The keyboard ring: head and tail pointers, which hold offsets from
// 0040:0000 into the ring of 16 words at 001Eh-003Dh (RingEnd is one past).
constexpr FarPointer KeyboardHead{Segment, 0x1A}, KeyboardTail{Segment, 0x1C};
constexpr uint16_t KeyboardRingStart = 0x1E, KeyboardRingEnd = 0x3E;
// The video BIOS's mode, columns, page 0's cursor (row high, column low)
// and its CRTC's index port (3B4h or 3D4h).
constexpr FarPointer CurrentMode{Segment, 0x49}, Columns{Segment, 0x4A};
constexpr FarPointer CursorPage0{Segment, 0x50}, CrtcPort{Segment, 0x63};
// The tick count (a doubleword) and the flag that it passed midnight.
constexpr FarPointer TickCount{Segment, 0x6C}, MidnightFlag{Segment, 0x70};
// Where the keyboard ring lies (offsets as the head and tail hold them).
constexpr FarPointer KeyboardBufferStart{Segment, 0x80}, KeyboardBufferEnd{Segment, 0x82};

}  // namespace pc::bios_data
