#include <cstdio>
#include <iostream>

#include "command_error.h"
#include "commands.h"
#include "imaging/files.h"
#include "imaging/png.h"
#include "pc/machine/machine.h"
#include "pc/run.h"
#include "picture_input.h"
#include "preview_sheet.h"
#include "run_choice.h"
#include "run_time.h"

namespace cli {
namespace {

// The viewer's exit codes when it draws nothing.
constexpr int NoAdapterCode = 1, RefusedCode = 2;

std::string hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

// The viewer's first line of output, without its line end.
std::string firstLine(const std::string& output) {
    return output.substr(0, output.find_first_of("\r\n"));
}

SheetCell cellOf(const pc::RunResult& r) {
    SheetCell cell;
    cell.name = r.machine;
    if (r.screenshot) {
        cell.detail = r.displayType + (r.videoMode ? " mode " + hex(*r.videoMode) : std::string()) + " " +
                      std::to_string(r.screenshot->width) + "x" + std::to_string(r.screenshot->height);
        cell.screen = r.screenshot;
        return cell;
    }
    cell.mark = r.returnCode == NoAdapterCode ? "no graphics adapter"
                : r.returnCode == RefusedCode ? "refused"
                                              : "no graphics shown";
    std::string said = firstLine(r.output);
    cell.detail = "exit " + std::to_string(r.returnCode) + (said.empty() ? "" : ": " + said);
    return cell;
}

// Virtual time for each machine's run, unless --time-limit gives another.
constexpr pc::Nanoseconds MachineTimeLimit = pc::seconds(30);

pc::RunResult runOn(const std::string& picture, const std::vector<uint8_t>& file, const std::string& machine,
                    std::optional<pc::Nanoseconds> limit) {
    pc::RunOptions options;
    options.machine = machine;
    options.timeLimit = limit;
    try {
        return pc::runPicture(file, chooseCpu(options, CpuChoice::Auto, file));
    } catch (const pc::LoadError& e) {
        throw CommandError(picture, e.what());
    } catch (const pc::MachineFault& e) {
        throw CommandError(picture + " on " + machine, e.what());
    }
}

}  // namespace

int previewCommand(const PreviewArguments& a) {
    refuseOutputOverInput(a.picture, a.output, "-o");
    refuseUnwritableOutput(a.output, "-o");
    outputFormat(a.output, "-o", {FileFormat::png});
    // The sheet alone goes to standard output when it is written there.
    std::ostream& said = imaging::writesStandardOutput(a.output) ? std::cerr : std::cout;
    std::string name = imaging::inputName(a.picture);
    std::vector<uint8_t> file = readPictureInput(a.picture).bytes;
    pc::TextFonts fonts;
    std::optional<pc::Nanoseconds> limit = timeLimit(a.timeLimit, MachineTimeLimit);
    std::vector<SheetCell> cells;
    for (const std::string& machine : pc::profileNames()) {
        cells.push_back(cellOf(runOn(name, file, machine, limit)));
        const SheetCell& cell = cells.back();
        if (a.verbosity != Verbosity::quiet)
            said << cell.name << ": " << (cell.screen ? cell.detail : cell.mark + " (" + cell.detail + ")") << "\n";
    }
    pc::Screen sheet = drawSheet(cells, fonts);
    imaging::writeRgbPng(a.output, sheet.width, sheet.height, sheet.pixels);
    return 0;
}

}  // namespace cli
