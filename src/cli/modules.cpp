#include "modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace cli {

namespace {

// The build leaves the modules beside the command; an installed command finds
// them in its own folder under the library folder (SELFSHOW_MODULE_DIR,
// relative to the command's folder), wherever the prefix is.
std::filesystem::path modulePath(const std::string& library) {
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::filesystem::path beside = folder / library;
    if (std::filesystem::exists(beside)) return beside;
    std::filesystem::path installed = (folder / SELFSHOW_MODULE_DIR / library).lexically_normal();
    if (std::filesystem::exists(installed)) return installed;
    throw std::runtime_error("cannot find " + library + " beside " + folder.string() + " or in " +
                             installed.parent_path().string());
}

}  // namespace

void* moduleEntry(const std::string& library, const char* entry) {
    std::filesystem::path path = modulePath(library);
    // Bound lazily, as the command itself is: binding the hundred libraries
    // behind libvips at once cost every make 4 ms more.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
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
