#include "jobs/run_report.h"

#include "jobs/json.h"
#include "imaging/code_page_437.h"

namespace jobs {

namespace {

std::vector<std::string> keyNames(const std::vector<uint16_t>& keys) {
    std::vector<std::string> names;
    for (uint16_t key : keys) names.push_back(pc::keyName(key));
    return names;
}

}  // namespace

std::string reportOf(const pc::RunResult& r) {
    Json json;
    json["returnCode"] = r.returnCode;
    json["output"] = pc::utf8FromCodePage437(r.output);
    json["machine"] = r.machine;
    json["displayType"] = r.displayType;
    json["videoMode"] = r.videoMode ? Json(*r.videoMode) : Json(nullptr);
    json["screenWidth"] = r.screenWidth;
    json["screenHeight"] = r.screenHeight;
    json["virtualSeconds"] = r.virtualSeconds;
    json["waitVirtualSeconds"] = r.waitVirtualSeconds;
    json["tickVectorRestored"] = r.tickVectorRestored;
    json["endedInTextMode"] = r.endedInTextMode;
    json["bankSwitches"] = r.bankSwitches;
    json["keysLeftInBuffer"] = keyNames(r.keysLeftInBuffer);
    json["fadeInSteps"] = r.fadeInSteps;
    json["fadeOutSteps"] = r.fadeOutSteps;
    json["cpu"] = r.cpu;
    if (r.cpu == "x86") json["instructions"] = r.instructions;
    return jsonDocument(json);
}

}  // namespace jobs
