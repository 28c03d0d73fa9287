/*
 * Decides from size, depth and overhead alone whether a picture's load image can fit, and words
 * the refusal when it cannot. The image is first padded to the least size, then its pixel bytes
 * are worked out twice: as stored uncoded, and as a lower bound for run-length coding. Both
 * totals, overhead included, are held against the same limit. Only when no allowed coding passes
 * is a smaller size searched for, to be named in the message.
 */
#include "maker/dos_limits.h"

#include <algorithm>

#include "picturefile/line_packing.h"

namespace maker {
namespace {

// A run codes at most 63 bytes in two; a lone byte below C0h codes in one.
std::size_t fewestRowBytes(std::size_t row) {
    constexpr std::size_t LongestRun = 63;
    std::size_t rest = row % LongestRun;
    // A rest of one byte costs one, a longer rest two: a row of 640 takes 10 full runs (20 bytes)
    // and a rest of 10 (2 bytes), so 22, while a row of 64 takes 3.
    return row / LongestRun * 2 + std::min<std::size_t>(rest, 2);
}

}  // namespace

std::size_t rawPixelBytes(const PictureSize& s) {
    return picturefile::storedLineLayout(s.width, s.bits).lineBytes() * static_cast<std::size_t>(s.height);
}

std::size_t fewestRunLengthBytes(const PictureSize& s) {
    picturefile::LineLayout layout = picturefile::storedLineLayout(s.width, s.bits);
    return fewestRowBytes(layout.rowBytes) * layout.rowsPerLine * static_cast<std::size_t>(s.height);
}

PictureSize paddedPicture(const PictureSize& image, std::pair<int, int> least) {
    return {std::max(image.width, least.first), std::max(image.height, least.second), image.bits};
}

std::pair<int, int> sizeThatFits(const PictureSize& image, std::pair<int, int> least, std::size_t overhead) {
    for (double scale = 0.99;; scale *= 0.99) {
        // Each try scales the original sides, not the last try's, so truncation does not build up;
        // no side drops below 1.
        PictureSize smaller{std::max(1, static_cast<int>(image.width * scale)),
                            std::max(1, static_cast<int>(image.height * scale)), image.bits};
        if (overhead + rawPixelBytes(paddedPicture(smaller, least)) <= LargestLoadImage ||
            (smaller.width == 1 && smaller.height == 1))
            return {smaller.width, smaller.height};
    }
}

std::string sizeProblem(const PictureSize& image, std::pair<int, int> least, Codings codings, std::size_t overhead) {
    std::string size = std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    if (image.width > LargestSide || image.height > LargestSide)
        return size + "; a picture has at most " + std::to_string(LargestSide) + " in each direction";
    PictureSize s = paddedPicture(image, least);
    if (s.width != image.width || s.height != image.height)
        size += " (padded to " + std::to_string(s.width) + " x " + std::to_string(s.height) + ")";
    std::size_t raw = overhead + rawPixelBytes(s);
    std::size_t coded = overhead + fewestRunLengthBytes(s);
    // The coded figure is a lower bound, so an empty result means that the picture may fit, not
    // that it will once coded.
    if ((codings.raw && raw <= LargestLoadImage) || (codings.runLength && coded <= LargestLoadImage)) return {};

    std::string need = codings.runLength ? "at least " + std::to_string(coded) + " bytes run-length coded"
                                         : std::to_string(raw) + " bytes uncoded";
    std::string problem = size + " in " + std::to_string(s.bits) + " bits need a load image of " + need +
                          "; DOS on a 640 KB machine leaves a program about " +
                          std::to_string(LargestLoadImage) + " (600 KB)";
    // Within the limit here means that run-length coding was not allowed, or the test above would
    // have returned.
    if (coded <= LargestLoadImage) return problem + "; run-length coded it may fit (--rle)";
    auto [w, h] = sizeThatFits(image, least, overhead);
    return problem + "; at --size " + std::to_string(w) + "x" + std::to_string(h) + " it fits uncoded";
}

}  // namespace maker
