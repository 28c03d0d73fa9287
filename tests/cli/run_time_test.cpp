// The line that shows a long run's progress on a terminal: quiet for the
// first two seconds of real time, then redrawn in place, and wiped at the
// end; never anything when standard error is not a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "run_time.h"

namespace {

using namespace std::chrono_literals;
using cli::ProgressLine;

// A pseudo-terminal: the line's stream on one side, what a terminal would
// get read from the other.
class Terminal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        out = fdopen(slave_, "w");
        ASSERT_NE(out, nullptr);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        std::fclose(out);
        close(master_);
    }
    // What reached the terminal since the last look.
    std::string received() {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    std::FILE* out = nullptr;

private:
    int master_ = -1, slave_ = -1;
};

TEST_F(Terminal, ShowsTheRunsVirtualTimeAfterTwoSecondsAndWipesItAtTheEnd) {
    auto start = ProgressLine::Clock::now();
    const std::string longest = "selfshow: 170.5 of 180 s of virtual time";
    {
        ProgressLine line(out, pc::seconds(180), start);
        EXPECT_NE(line.follower(), nullptr);
        line.show(pc::seconds(5), start + 1s);
        EXPECT_EQ(received(), "");
        line.show(pc::seconds(12.34), start + 2500ms);
        EXPECT_EQ(received(), "\rselfshow: 12.3 of 180 s of virtual time");
        line.show(pc::seconds(13), start + 2550ms);  // too soon to draw again
        EXPECT_EQ(received(), "");
        line.show(pc::seconds(170.5), start + 3s);
        EXPECT_EQ(received(), "\r" + longest);
    }
    EXPECT_EQ(received(), "\r" + std::string(longest.size(), ' ') + "\r");
}

TEST_F(Terminal, WithoutALimitShowsTheTimeAlone) {
    auto start = ProgressLine::Clock::now();
    ProgressLine line(out, std::nullopt, start);
    line.show(pc::seconds(4), start + 3s);
    EXPECT_EQ(received(), "\rselfshow: 4.0 s of virtual time");
}

TEST_F(Terminal, ALineNeverShownLeavesNothingToWipe) {
    { ProgressLine line(out, pc::seconds(180)); }
    EXPECT_EQ(received(), "");
}

TEST(NoTerminal, ShowsNothing) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    auto start = ProgressLine::Clock::now();
    {
        ProgressLine line(file, pc::seconds(180), start);
        EXPECT_EQ(line.follower(), nullptr);
        line.show(pc::seconds(100), start + 10s);
    }
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

}  // namespace
