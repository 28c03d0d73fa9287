// The video BIOS, INT 10h: mode set, teletype output, current mode,
// functionality state, EGA information and the palette services, for
// whichever adapter the profile has, and the VESA BIOS's functions (AH 4Fh).
// A mode or service the adapter's BIOS lacks does nothing and leaves the
// registers as they were, as on that hardware.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "pc/adapters/svga_chip.h"
#include "pc/adapters/vga_ports.h"
#include "pc/ground/registers.h"
#include "pc/bios/video_tables.h"

namespace pc {

class EgaVga;
class Board;
class VesaBios;
struct Profile;

class VideoBios {
public:
    // `egaVga`: the adapter, if it is an EGA or VGA.
    VideoBios(Board& board, const Profile& profile, EgaVga* egaVga, VesaBios& vesaBios)
        : board_(board), profile_(profile), egaVga_(egaVga), vesaBios_(vesaBios) {}

    // INT 10h, on AH.
    void service(Registers&);

    // 00h: programs the adapter's registers from the mode's table, clears its
    // memory and loads the default colours. Also the power-on mode set.
    void setMode(uint8_t mode);
    // A super VGA's 640 by 480 256-colour mode under the number its BIOS or
    // VESA BIOS gives it: the VGA's registers, then the chip's, then all of
    // video memory cleared. Charged as part of the call that asked for it.
    void setPackedMode(int number, std::span<const PortAccess> chipRegisters);
    // 0Eh's work, uncharged: writes a character as a terminal would (DOS's
    // console output comes here too).
    void teletype(uint8_t character);

    // The last graphics mode that a mode set turned on.
    std::optional<int> lastGraphicsMode() const { return lastGraphicsMode_; }

private:
    // The handlers, each the function its comment in the .cpp names.
    void setModeFunction(Registers&);
    void teletypeFunction(Registers&);
    void currentMode(Registers&);
    void paletteFunctions(Registers&);
    void setPaletteRegister(Registers&);
    void setDacRegister(Registers&);
    void alternateSelect(Registers&);
    void functionalityState(Registers&);
    void vesaFunctions(Registers&);

    const EgaVgaModeTable* egaVgaTable(uint8_t mode) const;
    const MotorolaModeTable* motorolaTable(uint8_t mode) const;
    void programEgaVga(const EgaVgaModeTable& table);
    void programMotorola(const MotorolaModeTable& table);
    void resetAttributeFlipFlop();
    void loadDac(DefaultDac which);
    void fill(const MemoryFill& fill);
    void recordMode(uint8_t mode, uint16_t columns, uint16_t crtcPort);
    // The CGA's CRTC or the MDA's (and the Hercules card's): where the
    // VGA's colour or monochrome CRTC sits.
    vga_ports::CrtcPorts motorolaCrtc() const;

    Board& board_;
    const Profile& profile_;
    EgaVga* egaVga_;
    VesaBios& vesaBios_;
    std::optional<int> lastGraphicsMode_;
};

}  // namespace pc
