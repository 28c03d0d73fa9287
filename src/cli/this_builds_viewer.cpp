#include "this_builds_viewer.h"

#include "dos/viewer_image.h"
#include "picturefile/viewer_match.h"

namespace cli {

std::span<const uint8_t> thisBuildsViewerImage() {
    return {selfshowViewerImage, static_cast<std::size_t>(selfshowViewerImageSize)};
}

bool carriesThisBuildsViewer(std::span<const uint8_t> file) {
    return picturefile::carriesViewerImage(file, thisBuildsViewerImage());
}

}  // namespace cli
