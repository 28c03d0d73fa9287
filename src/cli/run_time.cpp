#include "run_time.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "jobs/command_error.h"

namespace cli {

namespace {

// About 31 years: far beyond any run, and well inside the clock's range.
constexpr double LongestLimitSeconds = 1e9;
constexpr auto QuietFor = std::chrono::seconds(2);
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

std::string formatted(const char* format, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

}  // namespace

std::optional<pc::Nanoseconds> timeLimit(std::optional<double> seconds, std::optional<pc::Nanoseconds> otherwise) {
    if (!seconds) return otherwise;
    double s = *seconds;
    if (!std::isfinite(s) || s <= 0)
        throw jobs::CommandError("--time-limit",
                                 "the limit must be a positive number of seconds, not " + formatted("%g", s));
    if (s > LongestLimitSeconds)
        throw jobs::CommandError("--time-limit", "the limit must be at most " + formatted("%.0f", LongestLimitSeconds) +
                                                     " seconds, not " + formatted("%g", s));
    return pc::seconds(s);
}

ProgressLine::ProgressLine(std::FILE* out, std::optional<pc::Nanoseconds> limit, Clock::time_point started)
    : out_(out), terminal_(isatty(fileno(out)) == 1), limit_(limit), started_(started) {}

std::function<void(pc::Nanoseconds)> ProgressLine::follower() {
    if (!terminal_) return nullptr;
    return [this](pc::Nanoseconds now) { show(now, Clock::now()); };
}

void ProgressLine::show(pc::Nanoseconds virtualNow, Clock::time_point realNow) {
    if (!terminal_ || realNow - started_ <= QuietFor) return;
    if (drawn_ > 0 && realNow - drawnAt_ < RedrawEvery) return;
    std::string line = "selfshow: " + formatted("%.1f", pc::toSeconds(virtualNow));
    line += limit_ ? " of " + formatted("%g", pc::toSeconds(*limit_)) + " s of virtual time" : " s of virtual time";
    // Shorter than the line before: spaces over the rest of it.
    std::size_t width = line.size();
    if (width < drawn_) line.append(drawn_ - width, ' ');
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    drawn_ = std::max(width, drawn_);
    drawnAt_ = realNow;
}

void ProgressLine::clear() {
    if (drawn_ == 0) return;
    std::fprintf(out_, "\r%s\r", std::string(drawn_, ' ').c_str());
    std::fflush(out_);
    drawn_ = 0;
}

}  // namespace cli
