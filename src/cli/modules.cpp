#include "modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace cli {

void* moduleEntry(const std::string& library, const char* entry) {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::path path = self.parent_path() / library;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("cannot load ") + dlerror());
    void* found = dlsym(handle, entry);
    if (!found) throw std::runtime_error(path.string() + ": no " + entry);
    return found;
}

std::unique_ptr<pc::RunWatcher> openWindow(const std::string& title) {
    using Entry = pc::RunWatcher* (*)(const std::string&);
    return std::unique_ptr<pc::RunWatcher>(
        reinterpret_cast<Entry>(moduleEntry("libselfshow_window.so", "selfshowOpenWindow"))(title));
}

}  // namespace cli
