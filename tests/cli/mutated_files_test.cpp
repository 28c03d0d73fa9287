// Spoiled picture files through the `selfshow run` process on every profile
// and both CPUs: each run ends in time with no signal, with a DOS return code
// of the viewer or with selfshow's own 125 and a line naming the file and the
// problem, and leaves a valid screenshot of a mode's size or none at all.
// Each file runs on two profiles, each on both CPUs, so that every pair of
// profile and CPU sees a few dozen files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/files.h"
#include "mutated_files.h"
#include "pc/run.h"
#include "selfshow_process.h"
#include "test_sample.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using selfshow_test::fileText;

constexpr uint32_t Seed = 20261222;
constexpr int FileCount = 312;
// Far beyond what any of these runs needs (a few hundredths of a second):
// only a run that does not end reaches it.
constexpr auto RunTimeLimit = 120s;
constexpr int OwnErrorStatus = 125;
// What the viewer returns with no keys typed and no options: the Enter that
// ends its wait, no adapter found, the adapter refused.
const std::set<int> ViewerReturnCodes = {13, 1, 2};
const std::set<std::pair<int, int>> ModeSizes = {{320, 200}, {640, 200}, {640, 350}, {640, 480}, {720, 348}};

struct Ended {
    bool inTime = false;
    std::optional<int> status;  // the exit status; none when a signal ended it
    int signal = 0;
};

// Runs selfshow with `args`, its output in `out` and `err`, killed (by its
// own process id) when it outlasts the limit.
Ended runSelfshow(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<std::string> argv = {SELFSHOW_COMMAND};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error(std::string("cannot start ") + SELFSHOW_COMMAND);
    Ended ended;
    auto deadline = std::chrono::steady_clock::now() + RunTimeLimit;
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return ended;
        }
        std::this_thread::sleep_for(1ms);
    }
    ended.inTime = true;
    if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
    return ended;
}

// The PNG's size, read by libpng, or a message saying what is wrong with it.
std::pair<int, int> pngSize(const fs::path& path, std::string& problem) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        problem = image.message;
        return {0, 0};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) problem = image.message;
    return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

// The report's members but for the times, what ran, and the display type,
// which under x86 is read from this build's viewer only when the file
// carries it byte for byte: a changed MZ field makes it "unknown".
std::string reportOfTheRun(const std::string& report) {
    std::istringstream lines(report);
    std::string line, kept;
    while (std::getline(lines, line)) {
        bool dropped = false;
        for (const char* member :
             {"\"virtualSeconds\"", "\"waitVirtualSeconds\"", "\"cpu\"", "\"instructions\"", "\"displayType\""})
            dropped = dropped || line.find(member) != std::string::npos;
        if (!dropped) kept += line + "\n";
    }
    return kept;
}

// What one run left behind, for the comparison of the CPUs.
struct RunLeft {
    int status = -1;
    std::string out, screenshot, report;
};

class MutatedFiles : public selfshow_test::CommandTest, public testing::WithParamInterface<std::string> {
protected:
    RunLeft runChecked(const std::string& picture, const std::string& cpu) {
        fs::remove(path("shot.png"));
        fs::remove(path("report.json"));
        Ended ended = runSelfshow({"run", "--machine", GetParam(), "--cpu", cpu, "--screenshot", at("shot.png"),
                                   "--report", at("report.json"), picture},
                                  path("out"), path("err"));
        RunLeft run;
        EXPECT_TRUE(ended.inTime) << "the run did not end within the limit";
        if (!ended.inTime) return run;
        EXPECT_EQ(ended.signal, 0) << "the run was ended by signal " << ended.signal;
        if (!ended.status) return run;
        run.status = *ended.status;
        run.out = fileText(path("out"));
        std::string err = fileText(path("err"));
        bool shot = fs::exists(path("shot.png"));
        bool report = fs::exists(path("report.json"));
        if (run.status == OwnErrorStatus) {
            std::string named = "selfshow: " + picture + ": ";
            EXPECT_EQ(err.rfind(named, 0), 0u) << "the error does not name the file: " << err;
            EXPECT_GT(err.size(), named.size() + 1) << "the error gives no reason: " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_FALSE(shot) << "a failed run wrote a screenshot";
            EXPECT_FALSE(report) << "a failed run wrote a report";
            return run;
        }
        EXPECT_TRUE(ViewerReturnCodes.count(run.status)) << "status " << run.status << "; " << err;
        EXPECT_TRUE(report);
        run.report = fileText(path("report.json"));
        EXPECT_NE(run.report.find("\"returnCode\": " + std::to_string(run.status) + ","), std::string::npos)
            << run.report;
        if (!shot) {
            EXPECT_EQ(err, "selfshow: " + at("shot.png") + ": not written: the picture set no graphics mode\n");
            return run;
        }
        EXPECT_EQ(err, "");
        std::string problem;
        std::pair<int, int> size = pngSize(path("shot.png"), problem);
        EXPECT_EQ(problem, "");
        EXPECT_TRUE(ModeSizes.count(size)) << size.first << "x" << size.second;
        EXPECT_NE(run.report.find("\"screenWidth\": " + std::to_string(size.first) + ","), std::string::npos);
        EXPECT_NE(run.report.find("\"screenHeight\": " + std::to_string(size.second) + ","), std::string::npos);
        run.screenshot = fileText(path("shot.png"));
        return run;
    }
};

// File i runs on profile i mod 13 and on one further on by a step that
// changes every 13 files, so that each profile meets each other.
std::vector<std::size_t> profilesOf(std::size_t file) {
    std::size_t n = pc::profileNames().size();
    std::size_t first = file % n;
    return {first, (first + 1 + (file / n) % (n - 1)) % n};
}

TEST_P(MutatedFiles, RunEndsWithAReturnCodeOrANamedError) {
    const std::vector<std::string>& profiles = pc::profileNames();
    std::size_t profile = std::find(profiles.begin(), profiles.end(), GetParam()) - profiles.begin();
    std::vector<mutated::MutatedFile> files = mutated::mutatedFiles(Seed, FileCount);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::size_t> on = profilesOf(i);
        if (std::find(on.begin(), on.end(), profile) == on.end()) continue;
        const mutated::MutatedFile& f = files[i];
        if (!testsample::keeps(GetParam() + f.name)) continue;
        SCOPED_TRACE(f.name);
        std::string picture = at("PICTURE.EXE");
        imaging::writeFileWhole(picture, f.bytes);
        RunLeft native, x86;
        {
            SCOPED_TRACE("--cpu native");
            native = runChecked(picture, "native");
        }
        {
            SCOPED_TRACE("--cpu x86");
            x86 = runChecked(picture, "x86");
        }
        if (!f.cpusAgree) continue;
        EXPECT_EQ(native.status, x86.status) << "the CPUs disagree";
        EXPECT_EQ(native.out, x86.out);
        EXPECT_EQ(reportOfTheRun(native.report), reportOfTheRun(x86.report));
        EXPECT_TRUE(native.screenshot == x86.screenshot) << "the CPUs' screenshots differ";
    }
}

// Headers that make the viewer decode far more than the file holds: zero
// runs whose codes fill more than 64 KB (the next line must start behind
// them, not inside them again), and rows of kilobytes over a few bytes of
// data (what lies past the memory block reads as zeros, and only the part shown
// needs them). Each once took seconds to minutes of the 386's virtual time;
// the bounds are the virtual clock's, which the run's work sets, not the
// host's.
struct SlowCase {
    const char* name;
    const char* machine;
    double virtualSecondsBound;
    mutated::Bytes (*file)();
};

mutated::Bytes zeroRuns() {
    mutated::Bytes file = mutated::pictureFile(4, picturefile::Compression::runLength, 640, 350);
    mutated::fillPixelData(file, mutated::layoutOf(file), 0xC0);
    return file;
}

mutated::Bytes wideRowsOverTenBytes(int bits, std::size_t field) {
    mutated::Bytes file = mutated::pictureFile(bits, picturefile::Compression::runLength, 64, 48);
    mutated::setHeaderWord(file, field, 0x7FFF);
    mutated::cutTo(file, mutated::layoutOf(file).pixelDataStart + 10, true);
    return file;
}

const SlowCase SlowCases[] = {
    // 142 KB of C0h C0h: each CPU took 4.6 and 164 s, now 0.08 and 1.1.
    {"zero runs past 64 KB", "ega", 3, zeroRuns},
    // 200 rows of 32 KB: 7.2 s on the 386, now 2.4, spent decoding the zeros
    // of the program's memory block (about 590 KB) one literal at a time;
    // rows past the block's end cost nothing.
    {"bytesPerLine 7FFFh", "vga", 3, [] { return wideRowsOverTenBytes(8, mutated::BytesPerLineField); }},
    // 480 lines of four 4 KB plane rows: 3.6 s on the 386, now 2.4, as above.
    {"width 7FFFh", "vga", 3, [] { return wideRowsOverTenBytes(4, mutated::WidthField); }},
};

class SlowFiles : public selfshow_test::CommandTest {};

TEST_F(SlowFiles, DrawInAFewSecondsOfVirtualTime) {
    for (const SlowCase& c : SlowCases) {
        mutated::Bytes file = c.file();
        imaging::writeFileWhole(at("SLOW.EXE"), file);
        for (const char* cpu : {"native", "x86"}) {
            SCOPED_TRACE(std::string(c.name) + ", --cpu " + cpu);
            Ended ended = runSelfshow({"run", "--machine", c.machine, "--cpu", cpu, "--report", at("report.json"),
                                       at("SLOW.EXE"), "/W0"},
                                      path("out"), path("err"));
            ASSERT_TRUE(ended.inTime);
            EXPECT_EQ(ended.status, 0);
            std::string report = fileText(path("report.json"));
            std::size_t member = report.find("\"virtualSeconds\": ");
            ASSERT_NE(member, std::string::npos) << report;
            EXPECT_LT(std::stod(report.substr(member + 18)), c.virtualSecondsBound);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OnEachProfile, MutatedFiles, testing::ValuesIn(pc::profileNames()),
                         [](const testing::TestParamInfo<std::string>& tested) {
                             std::string name = tested.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
