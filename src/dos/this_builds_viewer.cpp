#include "dos/this_builds_viewer.h"

#include "dos/viewer_image.h"
#include "picturefile/viewer_match.h"

namespace dos {

std::span<const uint8_t> thisBuildsViewerImage() {
    return {selfshowViewerImage, static_cast<std::size_t>(selfshowViewerImageSize)};
}

bool carriesThisBuildsViewer(std::span<const uint8_t> file) {
    return picturefile::carriesViewerImage(file, thisBuildsViewerImage());
}

uint32_t thisBuildsDisplayTypeOffset() { return static_cast<uint32_t>(selfshowViewerDisplayTypeAt); }

}  // namespace dos
