// The virtual time a run has, and the line on a terminal that shows how far
// a long run has come.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "pc/ground/clock.h"

namespace cli {

// `--time-limit SECONDS` as virtual time, or `otherwise` when not given;
// CommandError for a value that is not finite, not positive, or beyond what
// the virtual clock counts.
std::optional<pc::Nanoseconds> timeLimit(std::optional<double> seconds, std::optional<pc::Nanoseconds> otherwise);

// Once a run has taken more than two seconds of real time, "selfshow: 12.3 of
// 180 s of virtual time" on `out`, redrawn in place a few times a second and
// cleared when the line is done with. Nothing when `out` is no terminal.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(std::FILE* out, std::optional<pc::Nanoseconds> limit, Clock::time_point started = Clock::now());
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // For RunOptions::progress: nothing when the line is never shown.
    std::function<void(pc::Nanoseconds)> follower();
    void show(pc::Nanoseconds virtualNow, Clock::time_point realNow);
    void clear();

private:
    std::FILE* out_;
    bool terminal_;
    std::optional<pc::Nanoseconds> limit_;
    Clock::time_point started_, drawnAt_;
    std::size_t drawn_ = 0;  // characters on the line now
};

}  // namespace cli
