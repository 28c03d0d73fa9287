// The VESA BIOS Extension, INT 10h AH = 4Fh, of the profiles that have one:
// controller and mode information, the mode set of its one mode (101h,
// 640 by 480 with 256 colours) and window A's control, also as a routine in
// the video ROM that programs reach by a far call. Without a VESA BIOS every
// function leaves AX as it was.
#pragma once
#include <cstdint>
#include <span>

#include "pc/ground/memory.h"
#include "pc/ground/registers.h"

namespace pc {

class Board;
class VbeWindow;
class VideoBios;
struct Profile;
struct VesaBiosSettings;

class VesaBios {
public:
    static constexpr uint16_t Supported = 0x004F, Failed = 0x014F;
    static constexpr uint16_t Mode640x480x256 = 0x101;
    // Where its data and its window routine lie in the video ROM.
    static constexpr uint16_t RomSegment = 0xC000;
    static constexpr uint16_t OemStringAt = 0x0100, ModeListAt = 0x0120, WindowFunctionAt = 0x0130;
    static constexpr size_t ModeListRoom = (WindowFunctionAt - ModeListAt) / 2;

    // `settings` null: no VESA BIOS. With one, `window` is the chip it drives.
    VesaBios(Board& board, const VesaBiosSettings* settings, VbeWindow* window, VideoBios& videoBios);

    // Puts what the BIOS keeps in the video ROM there (nothing without a
    // VESA BIOS).
    static void writeRom(const Profile& profile, std::span<uint8_t> rom);

    // INT 10h AH 4Fh, on AL.
    void service(Registers&);

private:
    // 4F00h: the 256-byte block at ES:DI.
    void controllerInfo(Registers&);
    // 4F01h: CX's mode into the 256-byte block at ES:DI.
    void modeInfo(Registers&);
    // 4F02h: BX's mode.
    void setMode(Registers&);
    // 4F05h, also the window routine's body: BH 0 set / 1 get, BL window
    // (0: A), DX position in granularity units.
    void windowControl(Registers&);
    bool present() const { return settings_ != nullptr; }

    Board& board_;
    const VesaBiosSettings* settings_;
    VbeWindow* window_;
    VideoBios& videoBios_;
};

}  // namespace pc
