// What the monitor must show for a picture, worked out from the indexed image
// and the hardware's colour rules alone, without any of the viewer's code.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace expected {

struct Picture {
    int width = 0, height = 0, bits = 8;
    std::vector<uint8_t> indices;                // width x height
    std::array<uint8_t, 768> palette{};           // 8-bit RGB
    uint8_t at(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

enum class Outcome { Shown, Refused, NoAdapter, NoGraphicsMode };

struct Screen {
    Outcome outcome = Outcome::Shown;
    std::optional<int> videoMode;                 // BIOS mode in effect
    std::string displayType;                      // the viewer's choice, by name
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;                 // 0xRRGGBB
};

// The super VGA machines' profile names.
const std::vector<std::string>& superVgaProfiles();

// The screen of `picture` on the machine `profile` when it begins its wait.
Screen screenFor(const std::string& profile, const Picture& picture);

// How a picture whose header gives these values (as the signed words the
// viewer compares) fares on `profile`, whatever its pixels.
Outcome outcomeFor(const std::string& profile, int width, int height, int bits);

// A picture with a pattern that tells neighbouring pixels, lines and plane bits
// apart, and a palette in which every entry differs (entry 0 is not black).
Picture patternPicture(int width, int height, int bits);

}  // namespace expected
