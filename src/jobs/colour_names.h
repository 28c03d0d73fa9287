// A colour as users write it: #RRGGBB, RRGGBB, #RGB, or one of the CSS
// named colours (black, white, navy, rebeccapurple...) in any case.
#pragma once
#include <optional>
#include <string_view>

#include "imaging/png.h"

namespace jobs {

// Nothing for text that is no such colour.
std::optional<imaging::PngColour> colourNamed(std::string_view text);

}  // namespace jobs
