/*
 * Works out where one rectangle lies in another and copies pixels accordingly, either out of a
 * larger image or into a filled one. A Box links the two steps: placed computes it, and cut and
 * padded turn it into byte offsets in rows stored without gaps. Neither copy clips, so the box
 * must lie wholly inside the larger image.
 */
#include "maker/placement.h"

#include <algorithm>
#include <array>

namespace maker {

Box placed(int width, int height, int outerWidth, int outerHeight, Gravity g) {
    // Each place as its share of the room left, in halves: 0 left or top, 1 centre, 2 right or bottom.
    auto [across, down] = [g]() -> std::pair<int, int> {
        switch (g) {
            case Gravity::northwest: return {0, 0};
            case Gravity::north: return {1, 0};
            case Gravity::northeast: return {2, 0};
            case Gravity::west: return {0, 1};
            case Gravity::center: return {1, 1};
            case Gravity::east: return {2, 1};
            case Gravity::southwest: return {0, 2};
            case Gravity::south: return {1, 2};
            case Gravity::southeast: return {2, 2};
        }
        return {0, 0};
    }();
    // The room is negative where the inner area is the larger, and so is the offset. Halving drops
    // the fraction: a room of 339 gives 169, one of -5 gives -2.
    auto offset = [](int room, int halves) { return halves == 1 ? room / 2 : halves == 2 ? room : 0; };
    return {offset(outerWidth - width, across), offset(outerHeight - height, down), width, height};
}

std::vector<uint8_t> cut(std::span<const uint8_t> pixels, int width, int bytes, const Box& box) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(box.width) * box.height * bytes);
    for (int y = box.y; y < box.y + box.height; ++y) {
        // With a width of 100, 3 bytes a pixel and a box at (10, 2), the first line starts at (2 *
        // 100 + 10) * 3 = 630.
        auto line = pixels.begin() + (static_cast<std::size_t>(y) * width + box.x) * bytes;
        out.insert(out.end(), line, line + static_cast<std::size_t>(box.width) * bytes);
    }
    return out;
}

std::vector<uint8_t> padded(std::span<const uint8_t> pixels, int outerWidth, int outerHeight, const Box& box,
                            std::span<const uint8_t> fill) {
    // The fill's length sets the pixel size for the whole copy, so `pixels` must use the same one.
    std::size_t bytes = fill.size();
    std::vector<uint8_t> out(static_cast<std::size_t>(outerWidth) * outerHeight * bytes);
    for (std::size_t i = 0; i < out.size(); i += bytes) std::copy(fill.begin(), fill.end(), out.begin() + i);
    std::size_t lineBytes = static_cast<std::size_t>(box.width) * bytes;
    for (int y = 0; y < box.height; ++y)
        std::copy_n(pixels.begin() + y * lineBytes, lineBytes,
                    out.begin() + (static_cast<std::size_t>(box.y + y) * outerWidth + box.x) * bytes);
    return out;
}

imaging::RgbImage cut(const imaging::RgbImage& image, const Box& box) {
    return {box.width, box.height, cut(image.rgb, image.width, 3, box)};
}

}  // namespace maker
