// The PCX reader as `make` uses it: the header for the size, then the whole
// file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/decoders.h"
#include "imaging/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        imaging::probePcx("fuzz.pcx", bytes);
        imaging::readPcx("fuzz.pcx", bytes);
    } catch (const imaging::FileError&) {
    }
    return 0;
}
