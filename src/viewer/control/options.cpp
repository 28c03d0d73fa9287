#include "control/control.h"
#include "control/messages.h"
#include "picture/picture.h"

namespace {

constexpr uint16_t TailLengthAt = 0x80;
constexpr uint8_t TailCopyBytes = 128;  // the length byte and up to 127 characters
constexpr int16_t OptionStep = 4;

// The adapters first, in the order of their display types below. No name is
// a prefix of another, so the order of trying them decides nothing; "?" is a
// one-character name and "/W" a two-character one.
enum class Option : uint8_t {
    Cga, Ega, Vga, Hercules, Paradise, Ati, Trident, Tseng, Oak, Vesa,
    Version, KeepGraphics, Help, Wait, Key, Fade, None
};

constexpr char OptionNames[][5] = {"/CGA", "/EGA", "/VGA", "/HER", "/PAR", "/ATI",
                                   "/TRI", "/TNG", "/OAK", "/VSA", "/VER", "/DIS",
                                   "?",    "/W",   "/KEY", "/FAD"};
constexpr int16_t AdapterTypes[] = {DisplayCGA,      DisplayEGA, DisplayVGA,
                                    DisplayHercules, DisplayParadise, DisplayATI,
                                    DisplayTrident8900, DisplayTsengET4000, DisplayOak,
                                    DisplayVESA};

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

// The super VGA types follow VGA in the display type codes.
void apply(Viewer& v, Option option, const uint8_t* at) {
    ViewSettings& s = v.settings;
    if (option < Option::Version) {
        int16_t type = AdapterTypes[static_cast<uint8_t>(option)];
        if (type > DisplayVGA) {
            chooseSuperVga(v, type);
        } else {
            chooseAdapter(v, type);
        }
        return;
    }
    switch (option) {
        case Option::Version: endWithVersion(v);
        case Option::KeepGraphics: s.keepGraphics = 0xFF; break;
        case Option::Help:
            printHelp(v);
            endWithVersion(v);
        case Option::Wait: readWaitTime(v, at); break;
        case Option::Key: s.keyInterrupts = 0xFFFF; break;
        case Option::Fade: s.fadeEnabled = 0xFF; break;
        default: break;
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
