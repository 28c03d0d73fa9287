#include <iostream>

#include "command_error.h"
#include "commands.h"
#include "imaging/files.h"
#include "imaging/png.h"
#include "picture_conversion.h"
#include "picturefile/decoder.h"
#include "picturefile/format_error.h"
#include "picturefile/reader.h"

namespace cli {

int extractCommand(const ExtractArguments& a) {
    refuseOutputOverInput(a.picture, a.output, "-o");
    std::vector<uint8_t> bytes = imaging::readWholeFile(a.picture);
    picturefile::DecodedPicture decoded;
    try {
        decoded = picturefile::decodePicture(picturefile::readPictureFile(bytes));
    } catch (const picturefile::FormatError& e) {
        throw CommandError(a.picture, e.what());
    }
    imaging::writePalettePng(a.output, pngFromPicture(decoded.image));
    if (decoded.extent.bytesMissing > 0)
        std::cerr << "selfshow: " << a.picture << ": pixel data ends " << decoded.extent.bytesMissing
                  << " bytes early; the rest of the picture is colour 0\n";
    return 0;
}

}  // namespace cli
