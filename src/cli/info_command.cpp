#include <iostream>

#include "commands.h"
#include "imaging/files.h"
#include "jobs/command_error.h"
#include "jobs/info_description.h"
#include "picture_input.h"

namespace cli {

// Each file on its own, as identify does: one that cannot be read is told
// on standard error and left out, and the others are still described.
int infoCommand(const InfoArguments& a) {
    int status = 0;
    jobs::Json all = jobs::Json::array();
    bool first = true;
    for (const std::string& name : a.pictures) {
        std::string shown = imaging::inputName(name);
        try {
            PictureInput input = readPictureInput(name);
            jobs::PictureDescription d = jobs::describePicture(shown, input.bytes, input.fileLength);
            if (a.verbosity != Verbosity::quiet)
                for (const std::string& w : d.warnings)
                    std::cerr << "selfshow: " << shown << ": warning: does not look like a picture: " << w << "\n";
            if (a.oneLine) {
                std::cout << d.shortLine << std::flush;
                continue;
            }
            if (a.json) {
                all.push_back(d.json);
            } else {
                std::cout << (first ? "" : "\n") << d.text << std::flush;
                first = false;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            std::cerr << "selfshow: " << e.what() << "\n";
            status = OwnErrorStatus;
        }
    }
    // An array even for one file, so that a script reads every answer alike;
    // nothing when no file could be read, as for text.
    if (a.json && !all.empty()) std::cout << jobs::jsonDocument(all);
    return status;
}

}  // namespace cli
