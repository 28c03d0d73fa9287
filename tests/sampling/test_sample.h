// The sanitized test run (scripts/test.sh) is several times slower than the
// normal one, so the heaviest grids of cases take a sample there: with
// SELFSHOW_TEST_SAMPLE=N, one case in about N, chosen by hashing the case's
// name with SELFSHOW_TEST_SEED, so a run can be repeated exactly. Without
// SELFSHOW_TEST_SAMPLE every case runs.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace testsample {

// FNV-1a, the same on every build and library, then mixed (MurmurHash3's
// finaliser): FNV's low bits alone, which the remainder takes, keep too
// little of names that differ near their end.
inline uint32_t hashOf(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    return hash ^ (hash >> 16);
}

inline bool keeps(std::string_view caseName) {
    const char* every = std::getenv("SELFSHOW_TEST_SAMPLE");
    unsigned long n = every ? std::strtoul(every, nullptr, 10) : 0;
    if (n <= 1) return true;
    const char* seed = std::getenv("SELFSHOW_TEST_SEED");
    return hashOf(std::string(seed ? seed : "") + "/" + std::string(caseName)) % n == 0;
}

}  // namespace testsample
