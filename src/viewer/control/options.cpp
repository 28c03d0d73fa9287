#include "control/control.h"
#include "control/messages.h"
#include "picture/picture.h"

namespace {

constexpr uint16_t TailLengthAt = 0x80;
constexpr uint8_t TailCopyBytes = 128;  // the length byte and up to 127 characters
constexpr int16_t OptionStep = 4;

// What an option does: choose the display type of that code, or one of
// these, which no display type's code equals.
enum Action : int16_t {
    Version = -2,
    KeepGraphics = -3,
    Help = -4,
    Wait = -5,
    Key = -6,
    Fade = -7,
};

// A name takes the four characters of an option or fewer, zero-filled behind.
struct Option {
    char name[OptionStep];
    int16_t action;  // an Action or a DisplayType
};

template <size_t Length>
constexpr Option option(const char (&name)[Length], int16_t action) {
    static_assert(Length - 1 <= OptionStep, "a name of at most four characters");
    Option o{{}, action};
    for (size_t i = 0; i + 1 < Length; ++i) o.name[i] = name[i];
    return o;
}

// No name is a prefix of another, so the order of trying them decides
// nothing; "?" is a one-character name and "/W" a two-character one.
constexpr Option Options[] = {
    option("/CGA", DisplayCGA),         option("/EGA", DisplayEGA),
    option("/VGA", DisplayVGA),         option("/HER", DisplayHercules),
    option("/PAR", DisplayParadise),    option("/ATI", DisplayATI),
    option("/TRI", DisplayTrident8900), option("/TNG", DisplayTsengET4000),
    option("/OAK", DisplayOak),         option("/VSA", DisplayVESA),
    option("/VER", Version),            option("/DIS", KeepGraphics),
    option("?", Help),                  option("/W", Wait),
    option("/KEY", Key),                option("/FAD", Fade),
};

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// A name matches as a prefix of what stands at `at`; the carriage return
// behind the tail equals no name character. Names are in capitals.
bool matches(const uint8_t* at, const Option& option) {
    for (const char* name = option.name; name < option.name + OptionStep && *name; ++at, ++name)
        if (upper(*at) != static_cast<uint8_t>(*name)) return false;
    return true;
}

// The option whose name stands at `at`, or none.
const Option* optionAt(const uint8_t* at) {
    for (const Option& option : Options)
        if (matches(at, option)) return &option;
    return nullptr;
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
void chooseDisplayType(Viewer& v, int16_t type) {
    if (type > DisplayVGA) {
        chooseSuperVga(v, type);
    } else {
        chooseAdapter(v, type);
    }
}

void apply(Viewer& v, const Option& option, const uint8_t* at) {
    ViewSettings& s = v.settings;
    switch (option.action) {
        case Version: endWithVersion(v);
        case KeepGraphics: s.keepGraphics = 0xFF; break;
        case Help:
            printHelp(v);
            endWithVersion(v);
        case Wait: readWaitTime(v, at); break;
        case Key: s.keyInterrupts = 0xFFFF; break;
        case Fade: s.fadeEnabled = 0xFF; break;
        default: chooseDisplayType(v, option.action); break;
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
            if (const Option* option = optionAt(at)) apply(v, *option, at);
            at += OptionStep;
        } else {
            ++at;
            --remaining;
        }
    }
}
