#include "picture_input.h"

#include <algorithm>
#include <span>

#include "base/little_endian.h"
#include "imaging/files.h"
#include "mz/mz_header.h"

namespace cli {
namespace {

// The most an MZ header describes: 65535 pages of 512 bytes, a little under
// 32 MB (its relocation table ends within 320 KB).
constexpr std::size_t LargestLoadedFile = 32 * 1024 * 1024;
static_assert(std::size_t{0xFFFF} * 512 <= LargestLoadedFile);

// How far DOS reads a file that begins with `start` (its fixed MZ fields,
// or all of a shorter file): the size its header describes, and the
// relocation table, which DOS seeks to wherever it lies. Whether they are an
// MZ header at all is for the readers of pictures to say; either way the
// read stays bounded.
std::size_t loadedLength(std::span<const uint8_t> start) {
    if (start.size() < mz::MzFixedFieldsEnd) return start.size();
    mz::MzHeader mz;
    for (const mz::MzField& f : mz::MzFields) mz.*f.member = base::readWord(start, f.offset);
    std::size_t relocationsEnd = mz.relocations == 0 ? 0 : mz.relocationTableOffset + mz.relocations * std::size_t{4};
    std::size_t loaded = std::max<std::size_t>({mz.describedFileSize(), relocationsEnd, start.size()});
    return std::min(loaded, LargestLoadedFile);
}

}  // namespace

PictureInput readPictureInput(const std::string& path) {
    imaging::InputFile in(path);
    in.readTo(mz::MzFixedFieldsEnd);
    in.readTo(loadedLength(in.bytes()));
    return {in.takeBytes(), in.length()};
}

}  // namespace cli
