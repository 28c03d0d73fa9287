// Where the time of `selfshow make` of a 12-megapixel JPEG goes, step by
// step in one process: the read (decoding with shrink-on-load, resizing),
// the colours for svga (256 chosen and dithered) and for the EGA (16 of its
// 64, then dithered), and the run-length coded file. The process's own start
// (loading libvips and libimagequant) is what make_bench sees beyond these.
//
//     build/make_steps_bench            (taskset -c 0,1 for two cores)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/viewer_image.h"
#include "imaging/image_input.h"
#include "maker/ega_palette.h"
#include "maker/picture_colours.h"
#include "picturefile/writer.h"

namespace {

std::filesystem::path photo() {
    static const std::filesystem::path path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "selfshow-steps-12mp.jpg";
        std::string command = "convert " SELFSHOW_SAMPLES "/photo.jpg -resize 4000x3000! -quality 90 " + p.string();
        if (std::system(command.c_str()) != 0) std::exit(1);
        return p;
    }();
    return path;
}

imaging::RgbImage read(int width, int height) {
    imaging::ReadRequest request;
    request.size = std::pair{width, height};
    return imaging::readImage(photo(), request).rgb;
}

void Read(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(read(640, 480));
}

void SvgaColours(benchmark::State& state) {
    imaging::RgbImage image = read(640, 480);
    for (auto _ : state) benchmark::DoNotOptimize(maker::pictureOf(image, {maker::Target::svga, 8, 256}));
}

void EgaPalette(benchmark::State& state) {
    imaging::RgbImage image = read(640, 350);
    for (auto _ : state) benchmark::DoNotOptimize(maker::chooseEgaPalette(image, 16, std::nullopt));
}

void EgaRemap(benchmark::State& state) {
    imaging::RgbImage image = read(640, 350);
    std::vector<maker::Colour> palette = maker::chooseEgaPalette(image, 16, std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(maker::remap(image, palette, maker::Dither::floydSteinberg));
}

void RunLengthFile(benchmark::State& state) {
    picturefile::IndexedImage picture = maker::pictureOf(read(640, 480), {maker::Target::svga, 8, 256});
    std::span<const uint8_t> viewer{selfshowViewerImage, static_cast<std::size_t>(selfshowViewerImageSize)};
    for (auto _ : state)
        benchmark::DoNotOptimize(picturefile::writePictureFile(picture, picturefile::Compression::runLength, viewer));
}

BENCHMARK(Read)->Unit(benchmark::kMillisecond);
BENCHMARK(SvgaColours)->Unit(benchmark::kMillisecond);
BENCHMARK(EgaPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(EgaRemap)->Unit(benchmark::kMillisecond);
BENCHMARK(RunLengthFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
