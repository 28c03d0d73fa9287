// A picture file through `info` (text and JSON) and `extract` (to PNG and
// PCX), the commands themselves on a file holding the input. Pictures whose
// header asks for more pixels than MaxPixels are only read, not decoded:
// a damaged header may ask for a gigapixel, which extract makes (data
// missing reads as colour 0) at a cost of time and memory, not a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "commands.h"
#include "fuzz/scratch.h"
#include "imaging/files.h"
#include "jobs/command_error.h"
#include "picturefile/format_error.h"
#include "picturefile/line_packing.h"
#include "picturefile/reader.h"

namespace {

constexpr std::size_t MaxPixels = std::size_t{1} << 22;
constexpr std::size_t MaxStoredBytes = std::size_t{1} << 24;

// Whether decoding the picture stays within the bounds above.
bool smallEnough(std::span<const uint8_t> bytes) {
    try {
        picturefile::PictureHeader h = picturefile::readPictureFile(bytes).header;
        picturefile::LineLayout line = picturefile::lineLayoutOf(h);
        return std::size_t{h.width} * h.height <= MaxPixels && line.lineBytes() * h.height <= MaxStoredBytes;
    } catch (const picturefile::FormatError&) {
        return true;  // refused by the commands as they read it
    }
}

template <typename Arguments>
void command(int (*run)(const Arguments&), const Arguments& arguments) {
    try {
        run(arguments);
    } catch (const jobs::CommandError&) {
    } catch (const imaging::FileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchFolder scratch;
    fuzz::silenceCommandOutput();
    std::span<const uint8_t> bytes(data, size);
    if (!smallEnough(bytes)) return 0;
    std::string picture = scratch.put("PICTURE.EXE", bytes).string();
    command(cli::infoCommand, cli::InfoArguments{{picture}, false});
    command(cli::infoCommand, cli::InfoArguments{{picture}, true});
    command(cli::extractCommand, cli::ExtractArguments{picture, scratch.file("out.png").string(), cli::Verbosity::normal, std::nullopt});
    command(cli::extractCommand, cli::ExtractArguments{picture, scratch.file("out.pcx").string(), cli::Verbosity::normal, std::nullopt});
    return 0;
}
