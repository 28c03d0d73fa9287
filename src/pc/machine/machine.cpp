#include "pc/machine/machine.h"

#include <algorithm>

#include "pc/adapters/svga_chip.h"

namespace pc {

namespace {

// An option ROM as the BIOS finds it: 55h AAh, its size in 512-byte blocks,
// an entry, a name, what the chip's and the VESA BIOS's code keep there, and
// a checksum byte that makes all bytes add up to 0.
std::vector<uint8_t> videoRomFor(const Profile& profile) {
    if (!profile.videoRom) return {};
    size_t size = profile.adapter == AdapterKind::Vga ? 0x8000 : 0x4000;
    std::vector<uint8_t> rom(size, 0);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = static_cast<uint8_t>(size / 512);
    rom[3] = 0xCB;  // RETF: initialisation is the simulator's business
    const char* name = profile.adapter == AdapterKind::Vga ? "IBM VGA" : "IBM EGA";
    std::copy(name, name + 7, rom.begin() + 0x1E);
    VesaBios::writeRom(profile, rom);
    if (profile.chip)
        for (const RomText& t : profile.chip->romTexts) std::copy(t.text.begin(), t.text.end(), rom.begin() + t.offset);
    uint8_t sum = 0;
    for (uint8_t b : rom) sum = static_cast<uint8_t>(sum + b);
    rom.back() = static_cast<uint8_t>(-sum);
    return rom;
}

}  // namespace

Machine::Machine(const Profile& profile, Nanoseconds runTimeLimit)
    : Board(profile, videoRomFor(profile), runTimeLimit),
      videoBios_(*this, profile, egaVga(), vesaBios_),
      vesaBios_(*this, profile.vesa, vbeWindow(), videoBios_),
      bios_(*this, videoBios_),
      dos_(*this, videoBios_) {
    bios_.powerOn();
    dos_.boot();
    videoBios_.setMode(profile.startMode);
}

}  // namespace pc
