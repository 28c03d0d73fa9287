// Whether a file carries a given viewer image exactly as our writer puts it
// there: the one rule by which `run --cpu auto` chooses the host build of
// the viewer over the file's own code, and `info` tells whose viewer a file
// carries.
#pragma once
#include <cstdint>
#include <span>

namespace picturefile {

// True when the file is what writePictureFile makes of `viewerImage`, apart
// from what the writer fills in for each picture. Compared:
//   - the MZ header's fixed fields (00h..1Bh: signature, header size, memory
//     needs, SS:SP, CS:IP, relocations, checksum, overlay), against those
//     the writer gives a file of the size the header describes, so that the
//     two size fields (bytes in the last page, pages) follow the file;
//   - the load image's entry jump (0000h..0002h) and everything from the end
//     of the palette (0336h) to the viewer image's end.
// Not compared: the picture header, creator tag and palette (0003h..0335h),
// the stack area and the pixel data behind the viewer image, the MZ
// header's unused bytes (1Ch..3Fh; there is no relocation table), and any
// bytes behind the image that the MZ header describes (DOS loads none).
// A file that is not an MZ executable, or whose image is shorter than the
// viewer image, does not carry it.
bool carriesViewerImage(std::span<const uint8_t> file, std::span<const uint8_t> viewerImage);

}  // namespace picturefile
