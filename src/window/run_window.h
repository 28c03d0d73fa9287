// A run shown as it goes, in an SDL2 window: virtual time paced to the wall
// clock, the real keyboard typing into the BIOS buffer.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "pc/ground/clock.h"
#include "pc/machine/monitor.h"
#include "pc/run.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace window {

// No window can be opened: no display, or SDL refuses one.
class NoDisplay : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The user closed the window before the program ended.
class WindowClosed : public std::runtime_error {
    using runtime_error::runtime_error;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// The window on a display with this much usable room: a monitor's 4:3 at
// 960 by 720, or the largest 4:3 that fits.
Size windowSize(int displayWidth, int displayHeight);

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

// Where the screen goes in a window of any size: the largest 4:3 area,
// centred, black bars beside it or above and below.
Area screenArea(Size window);

// The first of selfshow_000.png, selfshow_001.png ... that `taken` says is
// free; nothing once all thousand are taken.
std::optional<std::string> screenshotName(const std::function<bool(const std::string&)>& taken);

class RunWindow : public pc::RunWatcher {
public:
    // Opens the window (not yet showing anything); throws NoDisplay, and
    // imaging::FileError for a console font that is missing.
    explicit RunWindow(const std::string& title);
    ~RunWindow() override;
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;

    // Attaches the keyboard and watches the monitor's frames.
    void started(pc::Machine&) override;
    // The window goes with the run: nothing is left to show.
    void ended(pc::Machine&) override {}

private:
    using WallClock = std::chrono::steady_clock;

    void frame(pc::Machine&);
    // Sleeps until the wall clock has caught up with virtual time `now`.
    void pace(pc::Nanoseconds now);
    // Types the keys pressed since the last frame and acts on the window's
    // own (Alt+Enter, Ctrl+F5); throws WindowClosed.
    void takeEvents(pc::Machine&);
    void toggleFullScreen();
    // The screen as the monitor shows it, in the current folder.
    void saveScreenshot() const;
    void draw(pc::Machine&);

    // Gives back what SDL holds for the window, and SDL itself.
    void close();

    pc::TextFonts fonts_;
    pc::MonitorWatch monitor_{fonts_};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    // The wall-clock moment that virtual time 0 stands for.
    WallClock::time_point wallAtZero_;
};

}  // namespace window
