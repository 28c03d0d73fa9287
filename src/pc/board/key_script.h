// Key scripts, as `selfshow run --keys` takes them: the keys a run types,
// and when.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/ground/clock.h"

namespace pc {

struct ScriptedKey {
    uint16_t biosKey;  // scan code << 8 | character code
    std::optional<double> atSeconds;
};

// "KEY[@SECONDS],..." ; KEY is one printable character or Enter Esc Space Tab
// Backspace Comma F1..F10 Up Down Left Right (function and cursor keys have
// character code 0); SECONDS no later than the run's time limit. Throws
// std::invalid_argument naming the item ("item 2 'x@1e10': ...") on a bad
// script.
std::vector<ScriptedKey> parseKeyScript(std::string_view script,
                                        std::optional<Nanoseconds> timeLimit = DefaultRunTimeLimit);
// A BIOS key as a key script names it ("x", "Enter", "Comma", "F1"); a key
// the script has no name for as its four hex digits and "h" ("2C00h").
std::string keyName(uint16_t biosKey);

// The BIOS key of one KEY as a script names it (a name in any case);
// nothing for an unknown name.
std::optional<uint16_t> biosKeyNamed(std::string_view key);

}  // namespace pc
