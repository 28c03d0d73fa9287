#include "dos_names.h"

#include <cstdint>
#include <vector>

namespace cli {
namespace {

bool allowedSign(char c) { return std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos; }

bool allowed(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || allowedSign(c);
}

// One character of UTF-8 text (a stray byte stands for itself) and its code point.
struct Character {
    std::string bytes;
    char32_t code;
};

std::vector<Character> charactersOf(const std::string& text) {
    std::vector<Character> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<uint8_t>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        if (i + length > text.size()) length = 1;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        out.push_back({text.substr(i, length), code});
        i += length;
    }
    return out;
}

// The ASCII letter a Latin-1 letter (U+00C0 to U+00FF) is written with, or 0.
char plainLetter(char32_t code) {
    static const char letters[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTY";
    return code >= 0xC0 && code <= 0xFF ? letters[code - 0xC0] : 0;
}

std::string dosPart(const std::string& text, std::size_t most) {
    std::string out;
    for (const Character& c : charactersOf(text)) {
        char plain = c.code < 0x80 ? static_cast<char>(c.code) : plainLetter(c.code);
        if (plain >= 'a' && plain <= 'z') plain = static_cast<char>(plain - 'a' + 'A');
        if (allowed(plain) && out.size() < most) out += plain;
    }
    return out;
}

}  // namespace

std::string dosNameProblem(const std::string& name) {
    std::vector<std::string> reasons;
    auto note = [&reasons](const std::string& r) {
        for (const std::string& known : reasons)
            if (known == r) return;
        reasons.push_back(r);
    };
    std::size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty()) note("nothing before the dot");
    if (extension.find('.') != std::string::npos) note("a second dot");
    for (const Character& c : charactersOf(name)) {
        if (c.code == ' ')
            note("a space");
        else if (c.code >= 0x80)
            note("'" + c.bytes + "' is outside ASCII");
        else if (c.code != '.' && !allowed(static_cast<char>(c.code)))
            note("'" + c.bytes + "' is a character DOS does not take");
    }
    if (dot != std::string::npos && extension.find('.') != std::string::npos) extension.clear();
    std::size_t stemLength = charactersOf(stem).size(), extensionLength = charactersOf(extension).size();
    if (stemLength > 8)
        note(std::to_string(stemLength) + " characters" + (dot == std::string::npos ? "" : " before the dot") +
             ", where DOS takes 8");
    if (extensionLength > 3) note(std::to_string(extensionLength) + " characters after the dot, where DOS takes 3");
    std::string text;
    for (const std::string& r : reasons) text += (text.empty() ? "" : ", ") + r;
    return text;
}

std::string dosStem(const std::string& text) {
    std::string stem = dosPart(text, 8);
    return stem.empty() ? "PICTURE" : stem;
}

std::string dosNameLike(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return dosStem(name);
    std::string extension = dosPart(name.substr(dot + 1), 3);
    return dosStem(name.substr(0, dot)) + (extension.empty() ? "" : "." + extension);
}

std::string firstFreeStem(const std::string& stem, const std::function<bool(const std::string&)>& free) {
    if (free(stem)) return stem;
    for (int n = 2;; ++n) {
        std::string number = std::to_string(n);
        std::string candidate = stem.substr(0, 7 - number.size());
        candidate.append(1, '~').append(number);
        if (free(candidate)) return candidate;
    }
}

}  // namespace cli
