#include "pc/ground/clock.h"

#include <cmath>

namespace pc {

namespace {

constexpr double TimerInputHz = 1193182.0;
constexpr double TimerDivisor = 65536.0;

// The share of its period that time t lies into, 0 to 1.
double phase(Nanoseconds t, double hz) {
    double periods = toSeconds(t) * hz;
    return periods - std::floor(periods);
}

}  // namespace

Nanoseconds timerTickTime(uint64_t tick) {
    return static_cast<Nanoseconds>(std::ceil(static_cast<double>(tick) * TimerDivisor * 1e9 /
                                              TimerInputHz));
}

bool RasterTiming::inVerticalRetrace(Nanoseconds t) const {
    return phase(t, frameHz) >= 1.0 - verticalRetraceShare;
}

bool RasterTiming::inHorizontalBlank(Nanoseconds t) const {
    return phase(t, lineHz) >= 1.0 - horizontalBlankShare;
}

uint8_t RasterTiming::colourStatus(Nanoseconds t) const {
    constexpr uint8_t DisplayDisabled = 0x01, VerticalRetrace = 0x08;
    bool retrace = inVerticalRetrace(t);
    uint8_t status = 0;
    if (retrace || inHorizontalBlank(t)) status |= DisplayDisabled;
    if (retrace) status |= VerticalRetrace;
    return status;
}

}  // namespace pc
