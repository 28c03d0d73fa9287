// How long `selfshow run --screenshot` of a 640 by 480 run-length picture
// takes, whole process, beside Pillow opening the same pixels as PCX and
// saving them as PNG; and the peak memory of each. The two alternate, run
// after run, so that a busy machine slows both alike; the figures are
// medians.
//
//     build/screenshot_bench [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/png.h"

extern char** environ;

namespace {

// Debian's interpreter, where python3-pil installs Pillow.
const std::string Python = "/usr/bin/python3";

struct Measure {
    double milliseconds;
    long peakKilobytes;
};

// Runs `argv` to its end, its standard output thrown away; exits the
// benchmark if it fails.
Measure runProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int started = posix_spawn(&child, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) {
        std::fprintf(stderr, "screenshot_bench: cannot start %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 13)) {
        std::fprintf(stderr, "screenshot_bench: %s failed\n", args[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Bands of varied length, as drawn pictures have: runs and single pixels.
imaging::PaletteImage benchPicture(int colours) {
    imaging::PaletteImage png;
    png.width = 640;
    png.height = 480;
    png.bitDepth = colours == 16 ? 4 : 8;
    for (int i = 0; i < colours; ++i)
        png.palette.push_back({static_cast<uint8_t>(i * 53), static_cast<uint8_t>(i * 29 + 7),
                               static_cast<uint8_t>(255 - i * 11)});
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int band = x / (3 + (y / 5) % 17) + y / 4;
            png.indices.push_back(static_cast<uint8_t>((band * 7 + (x % 29 == 0 ? y : 0)) % colours));
        }
    return png;
}

struct Side {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> times;
    long peakKilobytes = 0;
};

void compare(const std::filesystem::path& folder, int colours, int runs) {
    std::string stem = (folder / ("pic" + std::to_string(colours))).string();
    imaging::writePalettePng(stem + "-made.png", benchPicture(colours));
    runProcess({SELFSHOW_COMMAND, "make", stem + "-made.png", "-o", stem + ".exe", "--rle"});
    // The pixels as the picture file holds them, handed to Pillow as PCX.
    runProcess({SELFSHOW_COMMAND, "extract", stem + ".exe", "-o", stem + ".png"});
    runProcess({Python, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
                stem + ".png", stem + ".pcx"});

    Side sides[2] = {
        {"selfshow run --screenshot", {SELFSHOW_COMMAND, "run", "--screenshot", stem + "-shot.png", stem + ".exe"}},
        {"Pillow PCX to PNG",
         {Python, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
          stem + ".pcx", stem + "-pil.png"}},
    };
    for (int run = 0; run < runs; ++run)
        for (Side& side : sides) {
            Measure m = runProcess(side.argv);
            side.times.push_back(m.milliseconds);
            side.peakKilobytes = std::max(side.peakKilobytes, m.peakKilobytes);
        }
    double selfshowTime = median(sides[0].times), pillowTime = median(sides[1].times);
    for (const Side& side : sides)
        std::printf("640x480, %3d colours  %-26s median %7.2f ms   peak %6.1f MB\n", colours, side.name,
                    median(side.times), side.peakKilobytes / 1024.0);
    std::printf("640x480, %3d colours  selfshow's share: %.2f of the time, %.2f of the memory\n\n", colours,
                selfshowTime / pillowTime,
                static_cast<double>(sides[0].peakKilobytes) / static_cast<double>(sides[1].peakKilobytes));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::string pattern = (std::filesystem::temp_directory_path() / "selfshow-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("screenshot_bench: temporary folder");
        return 1;
    }
    std::filesystem::path folder = pattern;
    compare(folder, 16, runs);
    compare(folder, 256, runs);
    std::filesystem::remove_all(folder);
    return 0;
}
