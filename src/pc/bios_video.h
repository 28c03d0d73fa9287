// The video BIOS, INT 10h: mode set, current mode, functionality state and
// the palette services, for whichever adapter the profile has. A mode or
// service the adapter's BIOS lacks does nothing, as on that hardware.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/video_tables.h"

namespace pc {

class Machine;
struct Profile;

class VideoBios {
public:
    VideoBios(Machine& machine, const Profile& profile) : machine_(machine), profile_(profile) {}

    // 00h: programs the adapter's registers from the mode's table, clears its
    // memory and loads the default colours.
    void setMode(uint8_t mode);
    // 0Fh: the mode the BIOS data area records.
    uint8_t currentMode();
    // 1Bh/00h: what AL holds afterwards, 1Bh where the BIOS knows the call;
    // only then is the 64-byte buffer filled.
    uint8_t functionalityState(uint8_t* buffer64);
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
