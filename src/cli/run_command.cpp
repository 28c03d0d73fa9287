#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "imaging/files.h"
#include "imaging/png.h"
#include "jobs/command_error.h"
#include "jobs/dos_tail.h"
#include "jobs/record.h"
#include "jobs/run_choice.h"
#include "jobs/run_report.h"
#include "modules.h"
#include "output_paths.h"
#include "imaging/code_page_437.h"
#include "pc/machine/machine.h"
#include "pc/run.h"
#include "picture_input.h"
#include "run_time.h"
#include "window/run_window.h"

namespace cli {
namespace {

void checkMachine(const std::string& machine) {
    const std::vector<std::string>& names = pc::profileNames();
    if (std::find(names.begin(), names.end(), machine) != names.end()) return;
    std::string known;
    for (const std::string& name : names) known += " " + name;
    throw jobs::CommandError("--machine", "unknown machine '" + machine + "' (machines:" + known + ")");
}

std::vector<pc::ScriptedKey> parseKeys(const std::optional<std::string>& script,
                                       std::optional<pc::Nanoseconds> timeLimit) {
    if (!script) return {};
    try {
        return pc::parseKeyScript(*script, timeLimit);
    } catch (const std::invalid_argument& e) {
        throw jobs::CommandError("--keys", e.what());
    }
}

pc::RunResult runOnSimulatedPc(const std::string& path, const pc::RunOptions& options, jobs::CpuChoice cpu) {
    std::vector<uint8_t> file = readPictureInput(path).bytes;
    std::string picture = imaging::inputName(path);
    try {
        return pc::runPicture(file, jobs::chooseCpu(options, cpu, file));
    } catch (const pc::LoadError& e) {
        throw jobs::CommandError(picture, e.what());
    } catch (const pc::MachineFault& e) {
        throw jobs::CommandError(picture, e.what());
    } catch (const std::invalid_argument& e) {
        throw jobs::CommandError(picture, e.what());
    } catch (const window::WindowClosed& e) {
        throw jobs::CommandError(picture, e.what());
    }
}

// How long the screen stays once the keys have run out: a recording shows
// the finished picture for a while (its virtual time costs nothing), a run
// for its report goes straight on.
pc::Nanoseconds holdTime(const RunArguments& a, std::optional<pc::Nanoseconds> timeLimit) {
    constexpr double RecordingHoldSeconds = 3;
    double s = a.hold.value_or(a.record ? RecordingHoldSeconds : 0);
    auto shown = [](double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", seconds);
        return std::string(text);
    };
    if (!std::isfinite(s) || s < 0)
        throw jobs::CommandError("--hold", "the hold must be a number of seconds, 0 or more, not " + shown(s));
    if (timeLimit && s >= pc::toSeconds(*timeLimit))
        throw jobs::CommandError("--hold", "the hold of " + shown(s) + " s must be shorter than the run's limit of " +
                                               shown(pc::toSeconds(*timeLimit)) + " s (see --time-limit)");
    return pc::seconds(s);
}

std::unique_ptr<pc::RunWatcher> windowFor(const RunArguments& a) {
    if (!a.window) return nullptr;
    try {
        return openWindow("selfshow: " + a.picture);
    } catch (const window::NoDisplay& e) {
        throw jobs::CommandError("--window", e.what());
    }
}

// The recording's file is created before the run and appears once the run
// has ended well: a run that fails leaves none.
pc::RunResult runRecorded(const std::string& picture, pc::RunOptions options, jobs::CpuChoice cpu,
                          const std::string& path, imaging::GifPlay play) {
    pc::TextFonts fonts;
    jobs::Recording recording(fonts);
    options.watcher = &recording;
    pc::RunResult result;
    imaging::writeFileWhole(path, [&](std::FILE* out) {
        result = runOnSimulatedPc(picture, options, cpu);
        recording.write(out, path, play);
    });
    return result;
}

// What the program wrote, as the text it is in code page 437.
void writeDosOutput(const std::string& output) {
    std::string text = pc::utf8FromCodePage437(output);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void saveScreenshot(const pc::RunResult& result, const std::string& path, Verbosity verbosity) {
    if (!result.screenshot) {
        if (verbosity == Verbosity::quiet) return;
        std::cerr << "selfshow: " << path << ": not written: the picture set no graphics mode\n";
        return;
    }
    const pc::Screen& screen = *result.screenshot;
    imaging::writeIndexedPng(path, screen.width, screen.height, screen.indices, screen.palette);
}

void saveReport(const pc::RunResult& result, const std::string& path) {
    std::string report = jobs::reportOf(result);
    imaging::writeFileWhole(path, std::span(reinterpret_cast<const uint8_t*>(report.data()), report.size()));
}

// Before the run: no output may be written over the picture or over
// another output, nor to standard output, which carries the program's
// text; a screenshot is a PNG and a recording a GIF by name too.
void refuseOutputClashes(const RunArguments& a) {
    const std::pair<const std::optional<std::string>&, std::string> outputs[] = {
        {a.screenshot, "--screenshot"}, {a.report, "--report"}, {a.record, "--record"}};
    for (auto i = std::begin(outputs); i != std::end(outputs); ++i) {
        if (!i->first) continue;
        refuseUnwritableOutput(*i->first, i->second);
        if (imaging::writesStandardOutput(*i->first))
            throw jobs::CommandError(i->second + " " + *i->first,
                                     "standard output carries the DOS program's text in a run; name a file");
        refuseOutputOverInput(a.picture, *i->first, i->second);
        for (auto j = std::begin(outputs); j != i; ++j)
            if (j->first) refuseOutputsOnOneFile(*j->first, j->second, *i->first, i->second);
    }
}

}  // namespace

int runCommand(const RunArguments& a) {
    pc::RunOptions options;
    options.commandTail = jobs::joinDosTail(a.dosTail);
    checkMachine(a.machine);
    options.machine = a.machine;
    // A window runs until it is closed.
    options.timeLimit = timeLimit(a.timeLimit, a.window ? std::nullopt : options.timeLimit);
    // After the run's time limit is set: no key may come past it.
    options.keys = parseKeys(a.keys, options.timeLimit);
    options.hold = holdTime(a, options.timeLimit);
    // The report gives the screen's size, which comes with the screenshot.
    options.screenshot = a.screenshot || a.report;
    refuseOutputClashes(a);
    if (a.screenshot) outputFormat(*a.screenshot, "--screenshot", {FileFormat::png});
    if (a.record) outputFormat(*a.record, "--record", {FileFormat::gif});
    std::unique_ptr<pc::RunWatcher> shown = windowFor(a);
    options.watcher = shown.get();

    pc::RunResult result;
    {
        ProgressLine progress(stderr, options.timeLimit);
        if (a.verbosity != Verbosity::quiet) options.progress = progress.follower();
        result = a.record ? runRecorded(a.picture, options, a.cpu, *a.record,
                                        a.loop ? imaging::GifPlay::looping : imaging::GifPlay::once)
                          : runOnSimulatedPc(a.picture, options, a.cpu);
    }
    writeDosOutput(result.output);
    if (a.screenshot) saveScreenshot(result, *a.screenshot, a.verbosity);
    if (a.report) saveReport(result, *a.report);
    return result.returnCode & 0xFF;
}

}  // namespace cli
