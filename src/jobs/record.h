// `selfshow run --record FILE.gif`: the screen over the run's virtual time
// as the monitor showed it, from the text screen before the program to the
// one it leaves behind.
#pragma once
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "imaging/gif_write.h"
#include "pc/machine/monitor.h"
#include "pc/run.h"

namespace jobs {

// Looks at the monitor every centisecond of virtual time (rendering only
// when the adapter's screen state changed). Frame times are
// the virtual clock's, rounded to centiseconds; a screen that does not
// change makes no new frame, and of the screens within one centisecond only
// the last is kept. Screens of different sizes (text, then graphics) are
// centred on the largest, with black around.
class Recording final : public pc::RunWatcher {
public:
    explicit Recording(const pc::TextFonts& fonts) : monitor_(fonts) {}

    void started(pc::Machine& machine) override;
    void ended(pc::Machine& machine) override;

    // The animation, once the run has ended; FileError naming `path` when
    // it cannot be written to `out`.
    void write(std::FILE* out, const std::filesystem::path& path,
               imaging::GifPlay play = imaging::GifPlay::once) const;

private:
    // A screen that changed, as it will go into the GIF: the changed
    // rectangle of its pixels, or all of it after a change of size.
    struct Shot {
        int screenWidth, screenHeight;
        bool whole;
        imaging::GifFrame frame;  // placed on its own screen; the delay is the shot's length
    };
    struct Held {
        pc::Screen screen;
        long start;  // centisecond
    };

    void look(pc::Machine& machine);
    void keep(const Held& held, long end);

    pc::MonitorWatch monitor_;
    std::optional<Held> held_;  // the latest screen, whose length is not known yet
    pc::Screen shown_;          // the screen before it
    std::vector<Shot> shots_;
};

}  // namespace jobs
