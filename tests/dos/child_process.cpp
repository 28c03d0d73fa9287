/*
 * Starts a program with its input and output redirected, waits for it by polling, and ends it if
 * it still runs when its owner goes out of scope. The constructor spawns it or throws.
 * waitForExit() collects the ended process and records that in exited_, which tells the destructor
 * whether anything is left to stop. outputOf() builds on this and reads the log after the program
 * has ended.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dostest {
namespace {

constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr int PassedFdNumber = 3;

// The pointers lead into the strings' own storage, so the strings must outlive the spawn call; the
// final null marks the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::filesystem::path& log, std::optional<int> passedFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so standard output is already the log here. Sharing one open
    // file keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (passedFd) posix_spawn_file_actions_adddup2(&actions, *passedFd, PassedFdNumber);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(environment);
    int failed = posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, pointersTo(args).data(),
                              pointersTo(env).data());
    posix_spawn_file_actions_destroy(&actions);
    // Throwing here means the destructor never runs; pid_ may still be -1, which kill() takes for
    // every process it may signal.
    if (failed) throw std::runtime_error("cannot start " + args[0]);
}

ChildProcess::~ChildProcess() {
    // The id of a collected process may be given to another program, so it must not be signalled.
    if (exited_) return;
    kill(pid_, SIGTERM);
    if (!waitForExit(std::chrono::seconds(3))) {
        // SIGKILL cannot be ignored, so the blocking wait after it can collect the process.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
            break;
        }
        // Checked after the poll, so a zero timeout still looks once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(PollInterval);
    }
    return exited_;
}

bool isInstalled(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    // An unset PATH gives no entries, and empty entries are passed over.
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::optional<std::string> outputOf(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment,
                                    const std::filesystem::path& log,
                                    std::chrono::milliseconds timeout) {
    {
        ChildProcess tool(argv, environment, log);
        if (!tool.waitForExit(timeout)) return std::nullopt;
    }
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace dostest
