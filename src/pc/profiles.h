// The machines the simulated PC can be: which adapter sits in it and what
// its video BIOS offers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class AdapterKind { Mda, Hercules, Cga, Ega, Vga };

struct Profile {
    std::string_view name;
    AdapterKind adapter;
    uint8_t startMode;         // the text mode the BIOS sets at power-on
    bool functionalityState;   // INT 10h 1Bh answers
    bool paletteRegisters;     // INT 10h 10h/00h
    bool dacRegisters;         // INT 10h 10h/10h
    bool videoRom;             // an option ROM at C0000h
};

const std::vector<std::string>& profileNames();
// Throws std::invalid_argument for a name that is not a profile.
const Profile& profileNamed(std::string_view name);

}  // namespace pc
