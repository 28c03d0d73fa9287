// Virtual time. Nothing in the simulated PC looks at the wall clock: every
// operation moves this clock on by what it would have cost on an ISA PC.
#pragma once
#include <cstdint>

namespace pc {

using Nanoseconds = int64_t;

constexpr Nanoseconds microseconds(double us) { return static_cast<Nanoseconds>(us * 1000.0); }
constexpr Nanoseconds milliseconds(double ms) { return static_cast<Nanoseconds>(ms * 1e6); }
constexpr Nanoseconds seconds(double s) { return static_cast<Nanoseconds>(s * 1e9); }
constexpr double toSeconds(Nanoseconds t) { return static_cast<double>(t) / 1e9; }

// A program still running after this much virtual time is taken to hang,
// unless its run sets another limit: the longest run our viewer needs (an
// 8-bit picture shown for 99 s with fades, drawn by the 386 on a Hercules
// card) takes 163.5 s.
constexpr Nanoseconds DefaultRunTimeLimit = seconds(180);

class VirtualClock {
public:
    Nanoseconds now() const { return now_; }
    void advance(Nanoseconds by) { now_ += by; }
    void advanceTo(Nanoseconds t) {
        if (t > now_) now_ = t;
    }

private:
    Nanoseconds now_ = 0;
};

// The 8253 timer's channel 0 divides 1.193182 MHz by 65536: about 18.2065
// ticks a second. Tick n (from 1) falls at n periods after power-on.
Nanoseconds timerTickTime(uint64_t tick);

// A monitor's raster timing. Each frame ends with its vertical retrace, each
// line with its horizontal blanking.
struct RasterTiming {
    double frameHz;
    double lineHz;
    double verticalRetraceShare;
    double horizontalBlankShare;

    bool inVerticalRetrace(Nanoseconds t) const;
    bool inHorizontalBlank(Nanoseconds t) const;

    // The CGA's status register at 3DAh, which the EGA and VGA keep as input
    // status 1:  bit 3 vertical retrace | bit 0 display disabled (any blanking).
    uint8_t colourStatus(Nanoseconds t) const;
};

}  // namespace pc
