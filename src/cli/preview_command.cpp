#include <iostream>

#include "command_error.h"
#include "commands.h"
#include "imaging/files.h"
#include "imaging/png.h"
#include "picture_input.h"
#include "preview_sheet.h"
#include "run_time.h"

namespace cli {

int previewCommand(const PreviewArguments& a) {
    refuseOutputOverInput(a.picture, a.output, "-o");
    refuseUnwritableOutput(a.output, "-o");
    outputFormat(a.output, "-o", {FileFormat::png});
    // The sheet alone goes to standard output when it is written there.
    std::ostream& said = imaging::writesStandardOutput(a.output) ? std::cerr : std::cout;
    std::string name = imaging::inputName(a.picture);
    std::vector<uint8_t> file = readPictureInput(a.picture).bytes;
    pc::TextFonts fonts;
    pc::Screen sheet = previewSheet(name, file, timeLimit(a.timeLimit, PreviewTimeLimit), fonts, [&](const SheetCell& cell) {
        if (a.verbosity != Verbosity::quiet)
            said << cell.name << ": " << (cell.screen ? cell.detail : cell.mark + " (" + cell.detail + ")") << "\n";
    });
    imaging::writeRgbPng(a.output, sheet.width, sheet.height, sheet.pixels);
    return 0;
}

}  // namespace cli
