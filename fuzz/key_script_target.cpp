// The `--keys` parser. A script it takes gives keys whose names, as a
// report lists them, are read back as the same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "pc/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptedKey> keys;
    try {
        keys = pc::parseKeyScript(script);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    for (const pc::ScriptedKey& key : keys) {
        std::optional<uint16_t> again = pc::biosKeyNamed(pc::keyName(key.biosKey));
        if (again != key.biosKey) std::abort();
        if (key.atSeconds && !(*key.atSeconds >= 0)) std::abort();
    }
    return 0;
}
