#include "support/hercules.h"

namespace testsupport {

void programHerculesGraphics(pc::Machine& machine, uint8_t configuration) {
    // 45 characters of 16 dots, 87 rows of 4 lines.
    static constexpr uint8_t crtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                         0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    machine.io().out(0x3BF, configuration);
    machine.io().out(0x3B8, 0x02);  // graphics, the display off while the timing changes
    for (uint8_t r = 0; r < 12; ++r) {
        machine.io().out(0x3B4, r);
        machine.io().out(0x3B5, crtc[r]);
    }
    machine.io().out(0x3B8, 0x0A);  // and on
}

}  // namespace testsupport
