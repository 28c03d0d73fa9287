// How long `selfshow run --screenshot` of a 640 by 480 picture takes, whole
// process, beside Pillow opening the same pixels as PCX and saving them as
// PNG; the peak memory of each, and the size of each PNG. The pictures are
// the photo in samples/ made for svga (256 colours) and vga (16), and
// banded synthetic pictures of 16 and 256 colours in runs. The two sides
// alternate, run after run, so that a busy machine slows both alike; the
// figures are medians.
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
const std::string PillowSave = "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])";

// Bands of varied length, as drawn pictures have: runs and single pixels.
imaging::PaletteImage bandedPicture(int colours) {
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

// A picture to time: what to make it from, and make's options.
struct Picture {
    std::string name;
    std::string image;
    std::vector<std::string> options;
};

void compare(const std::filesystem::path& folder, const Picture& picture, int runs) {
    std::string stem = (folder / picture.name).string();
    std::vector<std::string> make = {SELFSHOW_COMMAND, "make", picture.image, "-o", stem + ".exe"};
    make.insert(make.end(), picture.options.begin(), picture.options.end());
    runProcess(make);
    // The pixels as the picture file holds them, handed to Pillow as PCX.
    runProcess({SELFSHOW_COMMAND, "extract", stem + ".exe", "-o", stem + ".png"});
    runProcess({Python, "-c", PillowSave, stem + ".png", stem + ".pcx"});

    std::vector<bench::Side> sides = {
        {"selfshow run --screenshot", {SELFSHOW_COMMAND, "run", "--screenshot", stem + "-shot.png", stem + ".exe"}},
        {"Pillow PCX to PNG", {Python, "-c", PillowSave, stem + ".pcx", stem + "-pil.png"}},
    };
    bench::alternate(sides, runs);
    std::vector<std::string> outputs = {stem + "-shot.png", stem + "-pil.png"};
    for (size_t i = 0; i < sides.size(); ++i)
        std::printf("%-12s %-26s median %7.2f ms   peak %6.1f MB   PNG %7ju bytes\n", picture.name.c_str(),
                    sides[i].name.c_str(), sides[i].median(), static_cast<double>(sides[i].peakKilobytes) / 1024.0,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(outputs[i])));
    std::printf("%-12s selfshow's share: %.2f of the time, %.2f of the memory\n\n", picture.name.c_str(),
                sides[0].median() / sides[1].median(),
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
    std::string photo = std::string(SELFSHOW_SAMPLES) + "/photo.jpg";
    for (int colours : {16, 256})
        imaging::writePalettePng(folder / ("banded" + std::to_string(colours) + ".png"), bandedPicture(colours));
    std::vector<Picture> pictures = {
        {"photosvg", photo, {"--target", "svga"}},
        {"photovga", photo, {"--target", "vga"}},
        {"band16", (folder / "banded16.png").string(), {"--rle"}},
        {"band256", (folder / "banded256.png").string(), {"--rle"}},
    };
    for (const Picture& picture : pictures) compare(folder, picture, runs);
    std::filesystem::remove_all(folder);
    return 0;
}
