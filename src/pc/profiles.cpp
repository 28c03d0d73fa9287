#include "pc/profiles.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

namespace {

// The Hercules card is driven by the motherboard BIOS's monochrome support,
// as the MDA is; only the EGA and VGA bring a BIOS of their own.
constexpr Profile Profiles[] = {
    {"mda", AdapterKind::Mda, 0x07, false, false, false, false},
    {"cga", AdapterKind::Cga, 0x03, false, false, false, false},
    {"ega", AdapterKind::Ega, 0x03, false, true, false, true},
    {"vga", AdapterKind::Vga, 0x03, true, true, true, true},
    {"hercules", AdapterKind::Hercules, 0x07, false, false, false, false},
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
