// A program started for a test, ended (by its own process id) when the
// object goes away.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dostest {

class ChildProcess {
public:
    // Starts argv[0] from the PATH with the test's environment plus
    // `environment` ("NAME=value"), its output going to `log`. `passedFd`,
    // when given, is handed to the program as its file descriptor 3.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& log, std::optional<int> passedFd = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the program has ended; waits at most `timeout` for it.
    bool waitForExit(std::chrono::milliseconds timeout);
    // Its exit status once it has ended by itself; nothing before, or when a
    // signal ended it.
    std::optional<int> exitStatus() const { return exitStatus_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::optional<int> exitStatus_;
};

// Whether `program` is on the PATH.
bool isInstalled(const std::string& program);

// Runs `argv` to its end (at most `timeout`) and gives what it printed (its
// standard output and error, kept in `log`);
// nothing when it did not end in time.
std::optional<std::string> outputOf(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment,
                                    const std::filesystem::path& log,
                                    std::chrono::milliseconds timeout);

}  // namespace dostest
