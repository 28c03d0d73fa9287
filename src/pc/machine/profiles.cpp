#include "pc/machine/profiles.h"

#include <algorithm>
#include <stdexcept>

#include "pc/adapters/ati.h"
#include "pc/adapters/et4000.h"
#include "pc/adapters/oak.h"
#include "pc/adapters/paradise.h"
#include "pc/adapters/trident.h"

namespace pc {

namespace {

constexpr VesaBiosSettings Vesa64K{64, true}, Vesa4K{4, true}, VesaInt10Only{64, false};

// The Hercules card is driven by the motherboard BIOS's monochrome support,
// as the MDA is; only the EGA and VGA bring a BIOS of their own. Each super
// VGA is the VGA with its chip and the chip's BIOS additions; a VESA BIOS
// brings the chip it drives.
constexpr Profile Profiles[] = {
    {"mda", AdapterKind::Mda, 0x07, false, false, false, false},
    {"cga", AdapterKind::Cga, 0x03, false, false, false, false},
    {"ega", AdapterKind::Ega, 0x03, false, true, false, true},
    {"vga", AdapterKind::Vga, 0x03, true, true, true, true},
    {"hercules", AdapterKind::Hercules, 0x07, false, false, false, false},
    {"vesa", AdapterKind::Vga, 0x03, true, true, true, true, nullptr, &Vesa64K},
    {"vesa-4k", AdapterKind::Vga, 0x03, true, true, true, true, nullptr, &Vesa4K},
    {"vesa-int10", AdapterKind::Vga, 0x03, true, true, true, true, nullptr, &VesaInt10Only},
    {"paradise", AdapterKind::Vga, 0x03, true, true, true, true, &ParadiseChip},
    {"ati", AdapterKind::Vga, 0x03, true, true, true, true, &AtiChip},
    {"trident", AdapterKind::Vga, 0x03, true, true, true, true, &TridentChip},
    {"et4000", AdapterKind::Vga, 0x03, true, true, true, true, &Et4000Chip},
    {"oak", AdapterKind::Vga, 0x03, true, true, true, true, &OakChip},
};

}  // namespace

const std::vector<std::string>& profileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Profile& p : Profiles) n.emplace_back(p.name);
        return n;
    }();
    return names;
}

const Profile& profileNamed(std::string_view name) {
    auto it = std::find_if(std::begin(Profiles), std::end(Profiles),
                           [name](const Profile& p) { return p.name == name; });
    if (it == std::end(Profiles)) {
        std::string known;
        for (const Profile& p : Profiles) known += (known.empty() ? "" : ", ") + std::string(p.name);
        throw std::invalid_argument("unknown machine \"" + std::string(name) + "\" (known: " + known + ")");
    }
    return *it;
}

}  // namespace pc
