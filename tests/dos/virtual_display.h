// An Xvfb server of its own for a test, on the first free display number.
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "child_process.h"

namespace dostest {

class VirtualDisplay {
public:
    // Starts the server, logging to `folder`/xvfb.log, and waits for it.
    explicit VirtualDisplay(const std::filesystem::path& folder);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& name() const { return name_; }

private:
    std::string readDisplayNumber();

    std::array<int, 2> pipe_;
    std::optional<ChildProcess> server_;
    std::string name_;
};

}  // namespace dostest
