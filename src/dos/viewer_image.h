// The DOS viewer's load image (build/viewer.img), built into the host tools:
// the bytes from the entry jump up to the viewer's end rounded to a
// paragraph, with empty header and palette areas, as the picture file's
// writer takes it.
#pragma once

extern const unsigned char selfshowViewerImage[];
extern const unsigned long selfshowViewerImageSize;
// The image offset of the viewer's displayType (a 16-bit word), which the
// simulated PC reads for its report when it runs this image's own code.
extern const unsigned long selfshowViewerDisplayTypeAt;
