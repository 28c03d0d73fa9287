// The video BIOS, INT 10h: mode set, current mode, functionality state and
// the palette services, for whichever adapter the profile has. A mode or
// service the adapter's BIOS lacks does nothing, as on that hardware.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "pc/adapters/svga_chip.h"
#include "pc/video_tables.h"

namespace pc {

class Machine;
struct Profile;

// INT 10h 12h/10h: what an EGA or VGA BIOS reports of its adapter.
struct EgaInformation {
    uint8_t display;      // BH: 0 colour, 1 monochrome
    uint8_t memory;       // BL: 0 to 3, 64 KB to 256 KB (or more)
    uint8_t features;     // CH: feature connector bits
    uint8_t switches;     // CL: configuration switches
};

class VideoBios {
public:
    VideoBios(Machine& machine, const Profile& profile) : machine_(machine), profile_(profile) {}

    // 00h: programs the adapter's registers from the mode's table, clears its
    // memory and loads the default colours.
    void setMode(uint8_t mode);
    // A super VGA's 640 by 480 256-colour mode under the number its BIOS or
    // VESA BIOS gives it: the VGA's registers, then the chip's, then all of
    // video memory cleared. Charged as part of the call that asked for it.
    void setPackedMode(int number, std::span<const PortAccess> chipRegisters);
    // 0Fh: the mode the BIOS data area records.
    uint8_t currentMode();
    // 0Eh: writes a character as a terminal would (DOS's console output).
    void teletype(uint8_t character);
    // 1Bh/00h: what AL holds afterwards, 1Bh where the BIOS knows the call;
    // only then is the 64-byte buffer filled.
    uint8_t functionalityState(uint8_t* buffer64);
    // 12h/10h: nothing where the BIOS lacks the service (it leaves the
    // registers as they were).
    std::optional<EgaInformation> egaInformation();
    // 10h/00h and 10h/10h.
    void setPaletteRegister(uint8_t reg, uint8_t value);
    void setDacRegister(uint8_t reg, uint8_t red, uint8_t green, uint8_t blue);

    // The last graphics mode that a mode set turned on.
    std::optional<int> lastGraphicsMode() const { return lastGraphicsMode_; }

private:
    const EgaVgaModeTable* egaVgaTable(uint8_t mode) const;
    const MotorolaModeTable* motorolaTable(uint8_t mode) const;
    void programEgaVga(const EgaVgaModeTable& table);
    void programMotorola(const MotorolaModeTable& table);
    void resetAttributeFlipFlop();
    void loadDac(DefaultDac which);
    void fill(const MemoryFill& fill);
    void recordMode(uint8_t mode, uint16_t columns, uint16_t crtcBase);

    Machine& machine_;
    const Profile& profile_;
    std::optional<int> lastGraphicsMode_;
};

}  // namespace pc
