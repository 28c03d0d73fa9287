#include <iostream>
#include <string>

#include "commands.h"
#include "imaging/files.h"
#include "imaging/pcx_write.h"
#include "imaging/png.h"
#include "jobs/command_error.h"
#include "jobs/picture_conversion.h"
#include "output_paths.h"
#include "picture_input.h"
#include "picturefile/decoder.h"
#include "picturefile/format_error.h"
#include "picturefile/reader.h"

namespace cli {

int extractCommand(const ExtractArguments& a) {
    refuseOutputOverInput(a.picture, a.output, "-o");
    refuseUnwritableOutput(a.output, "-o");
    FileFormat format = outputFormat(a.output, "-o", {FileFormat::png, FileFormat::pcx}, a.format);
    std::string name = imaging::inputName(a.picture);
    std::vector<uint8_t> bytes = readPictureInput(a.picture).bytes;
    picturefile::DecodedPicture decoded;
    try {
        decoded = picturefile::decodePicture(picturefile::readPictureFile(bytes));
    } catch (const picturefile::FormatError& e) {
        throw jobs::CommandError(name, e.what());
    }
    imaging::PaletteImage image = jobs::pngFromPicture(decoded.image);
    if (format == FileFormat::pcx)
        imaging::writePcx(a.output, image);
    else
        imaging::writePalettePng(a.output, image);
    if (decoded.extent.bytesMissing > 0 && a.verbosity != Verbosity::quiet)
        std::cerr << "selfshow: " << name << ": pixel data ends " << decoded.extent.bytesMissing
                  << " bytes early; the rest of the picture is colour 0\n";
    return 0;
}

}  // namespace cli
