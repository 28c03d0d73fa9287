// Drawing the picture into video memory, line by line from the top.
#pragma once
#include "viewer.h"

void drawPicture(Viewer&);

// Chooses the colour planes that video memory writes reach (map mask).
void selectPlanes(Viewer&, uint8_t mask);

// One picture line or plane row from the read position to video memory at
// `destinationOffset` in videoSegment: a block copy, or run-length decoding.
void copyLine(Viewer&, uint16_t destinationOffset);
void decodeRunLengthLine(Viewer&, uint16_t destinationOffset);

// The same for a line of a super VGA mode: its bank first, and where the
// line may cross into the next bank, that bank when the window's end is
// passed.
void copyBankedLine(Viewer&, BankedLine);
void decodeRunLengthLineBanked(Viewer&, uint16_t destinationOffset);
