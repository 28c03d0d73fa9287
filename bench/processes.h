// Whole processes timed against each other: each side runs in turn, run
// after run, so that a busy machine slows all alike; the figures are medians
// of the wall time and the largest peak memory (wait4's rusage).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Measure {
    double milliseconds;
    long peakKilobytes;
};

// Runs `argv` to its end, its standard output thrown away; exits the
// benchmark, naming the program, if it cannot start or fails (exit status
// other than 0, or 13: a picture's wait ended by Enter).
Measure runProcess(const std::vector<std::string>& argv);

struct Side {
    Side(std::string sideName, std::vector<std::string> sideArgv) : name(std::move(sideName)), argv(std::move(sideArgv)) {}
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> milliseconds;
    long peakKilobytes = 0;
    double median() const;
};

// `runs` rounds, each running every side once.
void alternate(std::vector<Side>& sides, int runs);

}  // namespace bench
