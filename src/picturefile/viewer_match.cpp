#include "picturefile/viewer_match.h"

#include <algorithm>
#include <array>

#include "mz/mz_header.h"
#include "picturefile/picture_header.h"
#include "picturefile/writer.h"

namespace picturefile {
namespace {

// The minimum and maximum extra paragraphs: they size the memory block, which
// both builds read from the PSP, so they may be anything.
constexpr std::size_t MzMemoryFields = 0x0A, MzMemoryFieldsEnd = 0x0E;

bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, std::size_t from, std::size_t to) {
    return std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
}

// The MZ header our writer gives a file of the size `mz` describes, but for
// the memory it asks for.
bool isOurMzHeader(std::span<const uint8_t> file, const mz::MzHeader& mz, std::size_t viewerBytes) {
    std::array<uint8_t, mz::MzHeaderBytes> ours{};
    mz::storeMzHeader(mzHeaderFor(mz.describedFileSize(), static_cast<uint16_t>(viewerBytes / 16)), ours);
    return sameBytes(file, ours, 0, MzMemoryFields) && sameBytes(file, ours, MzMemoryFieldsEnd, mz::MzFixedFieldsEnd);
}

}  // namespace

bool carriesViewerImage(std::span<const uint8_t> file, std::span<const uint8_t> viewerImage) {
    mz::MzHeader mz;
    try {
        mz = mz::readMzHeader(file);
    } catch (const mz::HeaderError&) {
        return false;
    }
    if (viewerImage.size() < PictureAreaEnd || !isOurMzHeader(file, mz, viewerImage.size())) return false;
    std::span<const uint8_t> image = file.subspan(mz.imageStart(), mz.imageEnd() - mz.imageStart());
    return image.size() >= viewerImage.size() && sameBytes(image, viewerImage, 0, PictureHeaderOffset) &&
           sameBytes(image, viewerImage, PictureAreaEnd, viewerImage.size());
}

}  // namespace picturefile
