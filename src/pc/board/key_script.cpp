#include "pc/board/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace pc {

namespace {

struct NamedKey {
    std::string_view name;
    uint16_t biosKey;
};

constexpr NamedKey NamedKeys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Space", 0x3920}, {"Tab", 0x0F09},   {"Backspace", 0x0E08},
    {"Comma", 0x332C}, {"F1", 0x3B00},   {"F2", 0x3C00},    {"F3", 0x3D00},    {"F4", 0x3E00},
    {"F5", 0x3F00},    {"F6", 0x4000},   {"F7", 0x4100},    {"F8", 0x4200},    {"F9", 0x4300},
    {"F10", 0x4400},   {"Up", 0x4800},   {"Down", 0x5000},  {"Left", 0x4B00},  {"Right", 0x4D00},
};

// Scan codes of the US keyboard for the printable characters 20h-7Eh; the
// shifted character shares its key's code.
constexpr uint8_t ScanCodes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9 :;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z [\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p-z {|}~
};

// One item of a script: its text and its number from 1.
struct Item {
    std::string_view text;
    size_t number;
};

[[noreturn]] void refuse(const Item& item, const std::string& problem) {
    throw std::invalid_argument("item " + std::to_string(item.number) + " '" + std::string(item.text) +
                                "': " + problem);
}

uint16_t biosKeyFor(std::string_view key, const Item& item) {
    if (auto biosKey = biosKeyNamed(key)) return *biosKey;
    if (key.empty()) refuse(item, "no key");
    refuse(item, "unknown key \"" + std::string(key) +
                     "\" (a printable character, or in any case Enter, Esc, Space, Tab, Backspace, Comma, "
                     "F1 to F10, Up, Down, Left or Right)");
}

// A time the run reaches: past its limit the run has ended (and the
// conversion to nanoseconds may not hold the number).
double secondsFrom(std::string_view text, const Item& item, Nanoseconds timeLimit) {
    // A plain decimal number (strtod alone would take spaces, hex and
    // "inf"); the browser build's C++ library has no from_chars for doubles.
    bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.') &&
                 text.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
    std::string number(text);
    char* end = nullptr;
    double value = plain ? std::strtod(number.c_str(), &end) : 0;
    if (!plain || end != number.c_str() + number.size() || !std::isfinite(value) || value < 0)
        refuse(item, "\"" + std::string(text) + "\" is not a time in seconds (a number, 0 or more)");
    if (value > toSeconds(timeLimit)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", toSeconds(timeLimit));
        refuse(item, std::string("the time lies past the run's limit of ") + limit + " s");
    }
    return value;
}

// "@" alone is the key @; otherwise the first @ after the key starts the time.
ScriptedKey parseItem(const Item& item, Nanoseconds timeLimit) {
    std::string_view text = item.text;
    size_t at = text.size() > 1 ? text.find('@', 1) : std::string_view::npos;
    if (at == std::string_view::npos) return {biosKeyFor(text, item), std::nullopt};
    return {biosKeyFor(text.substr(0, at), item), secondsFrom(text.substr(at + 1), item, timeLimit)};
}

}  // namespace

std::string keyName(uint16_t biosKey) {
    for (const NamedKey& k : NamedKeys)
        if (k.biosKey == biosKey) return std::string(k.name);
    auto c = static_cast<uint8_t>(biosKey);
    if (c >= 0x20 && c <= 0x7E && ScanCodes[c - 0x20] == biosKey >> 8) return std::string(1, static_cast<char>(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04Xh", biosKey);
    return hex;
}

std::optional<uint16_t> biosKeyNamed(std::string_view key) {
    if (key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E) {
        auto c = static_cast<uint8_t>(key[0]);
        return static_cast<uint16_t>(ScanCodes[c - 0x20] << 8 | c);
    }
    // A name in any case ("enter", "ESC", "f1"); one character is the key itself.
    auto sameName = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const NamedKey& k : NamedKeys)
        if (sameName(k.name, key)) return k.biosKey;
    return std::nullopt;
}

std::vector<ScriptedKey> parseKeyScript(std::string_view script, std::optional<Nanoseconds> runLimit) {
    // A run without a limit still counts its time in Nanoseconds.
    Nanoseconds timeLimit = runLimit.value_or(std::numeric_limits<Nanoseconds>::max());
    std::vector<ScriptedKey> keys;
    if (script.empty()) return keys;
    size_t start = 0;
    for (size_t number = 1;; ++number) {
        size_t comma = script.find(',', start);
        std::string_view text = script.substr(start, comma == std::string_view::npos ? script.npos : comma - start);
        keys.push_back(parseItem({text, number}, timeLimit));
        if (comma == std::string_view::npos) return keys;
        start = comma + 1;
    }
}

}  // namespace pc
