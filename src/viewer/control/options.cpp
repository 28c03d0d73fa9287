#include "control/control.h"
#include "control/messages.h"
#include "picture/picture.h"

namespace {

constexpr uint16_t TailLengthAt = 0x80;
constexpr uint8_t TailCopyBytes = 128;  // the length byte and up to 127 characters
constexpr int16_t OptionStep = 4;

enum class Option : uint8_t {
    Cga, Ega, Vga, Hercules, Version, KeepGraphics, Paradise, Ati, Trident, Tseng,
    Help, Wait, Key, Oak, Fade, Vesa, None
};

// In the order they are tried; "?" is a one-character name of its own and
// "/W" a two-character one.
constexpr char OptionNames[][5] = {"/CGA", "/EGA", "/VGA", "/HER", "/VER", "/DIS",
                                   "/PAR", "/ATI", "/TRI", "/TNG", "?",    "/W",
                                   "/KEY", "/OAK", "/FAD", "/VSA"};

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// A name matches as a prefix of what stands at `at`; the carriage return
// behind the tail equals no name character.
bool matches(const uint8_t* at, const char* name) {
    for (; *name; ++at, ++name)
        if (upper(*at) != upper(static_cast<uint8_t>(*name))) return false;
    return true;
}

Option optionAt(const uint8_t* at) {
    for (uint8_t n = 0; n < static_cast<uint8_t>(Option::None); ++n)
        if (matches(at, OptionNames[n])) return static_cast<Option>(n);
    return Option::None;
}

void chooseAdapter(Viewer& v, int16_t type) {
    v.settings.displayType = type;
    v.settings.bankedLines = 0;
}

// The super VGA types serve pictures of more than 4 bits per pixel only;
// for the others the plain VGA modes do.
void chooseSuperVga(Viewer& v, int16_t type) {
    if (pictureBitsPerPixel(v) > 4) {
        v.settings.displayType = type;
        v.settings.bankedLines = 0xFF;
    } else {
        chooseAdapter(v, DisplayVGA);
    }
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// One or two digits right behind "/W"; anything else leaves the wait as it was.
void readWaitTime(Viewer& v, const uint8_t* at) {
    if (!isDigit(at[2])) return;
    int16_t seconds = static_cast<int16_t>(at[2] - '0');
    if (isDigit(at[3])) seconds = static_cast<int16_t>(seconds * 10 + (at[3] - '0'));
    v.settings.waitSeconds = seconds;
}

[[noreturn]] void endWithVersion(Viewer& v) {
    printText(v.platform, versionMessage);
    endProgram(v.platform, 0);
}

void apply(Viewer& v, Option option, const uint8_t* at) {
    ViewSettings& s = v.settings;
    switch (option) {
        case Option::Cga: chooseAdapter(v, DisplayCGA); break;
        case Option::Ega: chooseAdapter(v, DisplayEGA); break;
        case Option::Vga: chooseAdapter(v, DisplayVGA); break;
        case Option::Hercules: chooseAdapter(v, DisplayHercules); break;
        case Option::Version: endWithVersion(v);
        case Option::KeepGraphics: s.keepGraphics = 0xFF; break;
        case Option::Paradise: chooseSuperVga(v, DisplayParadise); break;
        case Option::Ati: chooseSuperVga(v, DisplayATI); break;
        case Option::Trident: chooseSuperVga(v, DisplayTrident8900); break;
        case Option::Tseng: chooseSuperVga(v, DisplayTsengET4000); break;
        case Option::Help:
            printHelp(v);
            endWithVersion(v);
        case Option::Wait: readWaitTime(v, at); break;
        case Option::Key: s.keyInterrupts = 0xFFFF; break;
        case Option::Oak: chooseSuperVga(v, DisplayOak); break;
        case Option::Fade: s.fadeEnabled = 0xFF; break;
        case Option::Vesa: chooseSuperVga(v, DisplayVESA); break;
        case Option::None: break;
    }
}

}  // namespace

// Options start with "/" or "?" and take four characters whatever their
// length, so four-character ones may be written together and shorter ones
// swallow what stands behind them. Unknown ones pass in silence.
void parseCommandTail(Viewer& v) {
    v.settings.displayType = DisplayNone;
    uint8_t* tail = v.scratch.commandTail;
    copyFarToNear(v.platform, tail, FarAddress{programSegmentPrefix(v.platform), TailLengthAt},
                  TailCopyBytes);
    // DOS keeps tails to 127 characters; a larger length byte is read as that.
    int16_t remaining = tail[0] < TailCopyBytes ? tail[0] : TailCopyBytes - 1;
    for (const uint8_t* at = tail + 1; remaining > 0;) {
        if (*at == '/' || *at == '?') {
            remaining = static_cast<int16_t>(remaining - OptionStep);
            apply(v, optionAt(at), at);
            at += OptionStep;
        } else {
            ++at;
            --remaining;
        }
    }
}
