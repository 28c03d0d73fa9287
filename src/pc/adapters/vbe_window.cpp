#include "pc/adapters/vbe_window.h"

namespace pc {

const SvgaChipModel VbeWindowChip{makeChip<VbeWindow>, {}, 0, {}};

}  // namespace pc
