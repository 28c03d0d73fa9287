// `make` from image bytes into a picture, the command itself on a file
// holding the image. The first byte chooses the options:
//   bits 0-2  the target (svga vga256 vga ega cga hercules, modulo)
//   bits 3-4  the dither (none, Floyd-Steinberg, ordered, none)
//   bits 5-6  the coding (the smaller, raw, run-length, the smaller)
//   bit 7     --no-resize
// Images whose header declares more than MaxPixels are left out: the
// command takes up to 100 megapixels, which decode for seconds.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "commands.h"
#include "fuzz/scratch.h"
#include "imaging/files.h"
#include "imaging/image_input.h"
#include "jobs/command_error.h"
#include "maker/targets.h"

namespace {

constexpr long long MaxPixels = 1 << 20;

constexpr maker::Dither Dithers[] = {maker::Dither::none, maker::Dither::floydSteinberg, maker::Dither::ordered,
                                     maker::Dither::none};
constexpr jobs::Coding Codings[] = {jobs::Coding::smaller, jobs::Coding::raw, jobs::Coding::runLength,
                                    jobs::Coding::smaller};

bool smallEnough(const std::filesystem::path& image) {
    try {
        imaging::ImageInfo info = imaging::probeImage(image);
        return static_cast<long long>(info.width) * info.height <= MaxPixels;
    } catch (const imaging::FileError&) {
        return true;  // refused by the command as it probes
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchFolder scratch;
    fuzz::silenceCommandOutput();
    if (size < 1) return 0;
    cli::MakeArguments a;
    a.images = {scratch.put("image", std::span(data + 1, size - 1)).string()};
    a.output = scratch.file("PICTURE.EXE").string();
    a.target = maker::Targets[(data[0] & 7) % std::size(maker::Targets)].target;
    a.dither = Dithers[data[0] >> 3 & 3];
    a.coding = Codings[data[0] >> 5 & 3];
    a.noResize = data[0] >> 7;
    if (!smallEnough(a.images.front())) return 0;
    try {
        cli::makeCommand(a);
    } catch (const jobs::CommandError&) {
    } catch (const imaging::FileError&) {
    }
    return 0;
}
