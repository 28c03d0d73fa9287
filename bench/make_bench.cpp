// How long `selfshow make` of a 12-megapixel JPEG takes, whole process, to
// the svga and ega targets, beside ImageMagick's convert doing the same
// resize and quantisation, Floyd-Steinberg on both sides (and on svga beside
// vipsthumbnail then pngquant); and the peak memory of each. On ega, convert chooses 16 colours undithered, snaps them to the
// EGA's 64 and remaps the photo onto those: remapping straight to the 64
// would dither it into more than 16.
//
//     build/make_bench [RUNS]           (taskset -c 0,1 for two cores)
//
// Measured on 15 cores: make for svga 209-211 ms, vipsthumbnail + pngquant
// 297 ms (0.71 of the time) at 39.8 dB against 39.75 dB; libimagequant is
// about two thirds of make's time (quantising 91-101 ms, remapping 33 ms),
// decoding and resizing 47 ms, starting the process 32 ms. The photo fills the
// screen, so no background is held and the choice between holding it
// fixed and swapping it in costs nothing here.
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

// The 64 colours of the EGA: every mix of levels 00, 55, AA and FF.
void writeEgaColours(const std::string& path) {
    imaging::PaletteImage png;
    png.width = 8;
    png.height = 8;
    for (int i = 0; i < 64; ++i) {
        auto level = [&](int shift) { return static_cast<uint8_t>((i >> shift & 3) * 0x55); };
        png.palette.push_back({level(4), level(2), level(0)});
        png.indices.push_back(static_cast<uint8_t>(i));
    }
    imaging::writePalettePng(path, png);
}

struct Target {
    const char* name;
    std::vector<std::string> quantise;  // convert's options after the resize, dithering included
    const char* label;                  // them as the table shows them
};

void compare(const std::filesystem::path& folder, const std::string& photo, const Target& target, int runs) {
    std::string stem = (folder / target.name).string();
    // The size make picks for the target, for convert to resize to.
    runProcess({SELFSHOW_COMMAND, "make", photo, "-o", stem + ".exe", "--target", target.name, "--dither",
                "floyd-steinberg"});
    runProcess({SELFSHOW_COMMAND, "extract", stem + ".exe", "-o", stem + ".png"});
    imaging::PaletteImage made = imaging::readPalettePng(stem + ".png");
    std::string size = std::to_string(made.width) + "x" + std::to_string(made.height) + "!";

    std::vector<std::string> convert = {"convert", photo, "-resize", size};
    convert.insert(convert.end(), target.quantise.begin(), target.quantise.end());
    convert.push_back(stem + "-convert.png");
    std::vector<bench::Side> sides = {
        {std::string("selfshow make --target ") + target.name,
         {SELFSHOW_COMMAND, "make", photo, "-o", stem + ".exe", "--target", target.name, "--dither",
          "floyd-steinberg"}},
        {"convert -resize " + size + " " + target.label, convert},
    };
    // libvips' own resize and pngquant (Floyd-Steinberg by default), one
    // after the other in a shell: the quickest free route to 256 colours.
    if (std::string(target.name) == "svga")
        sides.push_back({"vipsthumbnail --size " + size + " + pngquant 256",
                         {"sh", "-c",
                          "vipsthumbnail '" + photo + "' --size '" + size + "' -o '" + stem + "-thumb.png' && " +
                              "OMP_WAIT_POLICY=passive pngquant 256 --force --output '" + stem + "-pngquant.png' '" +
                              stem + "-thumb.png'"}});
    bench::alternate(sides, runs);
    for (const bench::Side& side : sides)
        std::printf("%-48s median %8.1f ms   peak %7.1f MB\n", side.name.c_str(), side.median(),
                    static_cast<double>(side.peakKilobytes) / 1024.0);
    for (std::size_t other = 1; other < sides.size(); ++other)
        std::printf("%-48s %.2f of the time, %.2f of the memory\n", ("selfshow's share of " + sides[other].name.substr(0, sides[other].name.find(' ')) + ":").c_str(),
                    sides[0].median() / sides[other].median(),
                    static_cast<double>(sides[0].peakKilobytes) / static_cast<double>(sides[other].peakKilobytes));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::string pattern = (std::filesystem::temp_directory_path() / "selfshow-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("make_bench: temporary folder");
        return 1;
    }
    std::filesystem::path folder = pattern;
    std::string photo = (folder / "photo-12mp.jpg").string();
    runProcess({"convert", SELFSHOW_SAMPLES "/photo.jpg", "-resize", "4000x3000!", "-quality", "90", photo});
    std::string ega = (folder / "ega-colours.png").string();
    writeEgaColours(ega);
    std::printf("%s: 4000x3000 JPEG, %d runs each\n\n", photo.c_str(), runs);
    compare(folder, photo, {"svga", {"-dither", "FloydSteinberg", "-colors", "256"}, "-colors 256"}, runs);
    // The 16 colours chosen from the resized photo are kept in memory
    // (mpr:palette), so that convert resizes once, as make does.
    compare(folder, photo,
            {"ega",
             {"(", "+clone", "+dither", "-colors", "16", "-remap", ega, "-unique-colors", "-write", "mpr:palette",
              "+delete", ")", "-dither", "FloydSteinberg", "-remap", "mpr:palette"},
             "16 colours to EGA, remap"},
            runs);
    std::filesystem::remove_all(folder);
    return 0;
}
