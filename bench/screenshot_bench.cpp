// How long `selfshow run --screenshot` of a 640 by 480 run-length picture
// takes, whole process, beside Pillow opening the same pixels as PCX and
// saving them as PNG; and the peak memory of each. The two alternate, run
// after run, so that a busy machine slows both alike; the figures are
// medians.
//
//     build/screenshot_bench [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/png.h"
#include "processes.h"

namespace {

using bench::runProcess;

// Debian's interpreter, where python3-pil installs Pillow.
const std::string Python = "/usr/bin/python3";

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

void compare(const std::filesystem::path& folder, int colours, int runs) {
    std::string stem = (folder / ("pic" + std::to_string(colours))).string();
    imaging::writePalettePng(stem + "-made.png", benchPicture(colours));
    runProcess({SELFSHOW_COMMAND, "make", stem + "-made.png", "-o", stem + ".exe", "--rle"});
    // The pixels as the picture file holds them, handed to Pillow as PCX.
    runProcess({SELFSHOW_COMMAND, "extract", stem + ".exe", "-o", stem + ".png"});
    runProcess({Python, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
                stem + ".png", stem + ".pcx"});

    std::vector<bench::Side> sides = {
        {"selfshow run --screenshot", {SELFSHOW_COMMAND, "run", "--screenshot", stem + "-shot.png", stem + ".exe"}},
        {"Pillow PCX to PNG",
         {Python, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
          stem + ".pcx", stem + "-pil.png"}},
    };
    bench::alternate(sides, runs);
    double selfshowTime = sides[0].median(), pillowTime = sides[1].median();
    for (const bench::Side& side : sides)
        std::printf("640x480, %3d colours  %-26s median %7.2f ms   peak %6.1f MB\n", colours, side.name.c_str(),
                    side.median(), side.peakKilobytes / 1024.0);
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
