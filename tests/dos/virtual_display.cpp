#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace dostest {
namespace {

// Generous: CI machines are slow, and a server that starts never takes this long.
constexpr auto DisplayTimeout = std::chrono::seconds(20);
constexpr const char* StartLock = "/tmp/selfshow-xvfb-start.lock";

std::array<int, 2> openPipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    return ends;
}

}  // namespace

// The server reports its number through the pipe passed as its descriptor 3.
VirtualDisplay::VirtualDisplay(const std::filesystem::path& folder) : pipe_(openPipe()) {
    // Servers that start together may pick the same number and spoil it
    // for each other: the tests start theirs one at a time.
    int lock = open(StartLock, O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (lock >= 0) flock(lock, LOCK_EX);
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24",
                                             "-nolisten", "tcp", "-noreset"},
                    std::vector<std::string>{}, folder / "xvfb.log", pipe_[1]);
    close(pipe_[1]);
    name_ = readDisplayNumber();
    if (lock >= 0) close(lock);
}

VirtualDisplay::~VirtualDisplay() { close(pipe_[0]); }

std::string VirtualDisplay::readDisplayNumber() {
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + DisplayTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipe_[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(pipe_[0], &c, 1) != 1) break;
        if (c == '\n') return ":" + number;
        number += c;
    }
    return "";
}

}  // namespace dostest
