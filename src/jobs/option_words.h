// The words of the options that choose from a list, as the command line and
// the web page spell them: the first word for a value is its name, later
// ones (fs) are other spellings of it.
#pragma once
#include <optional>
#include <string_view>
#include <utility>

#include "jobs/run_choice.h"
#include "maker/colours.h"
#include "maker/placement.h"
#include "maker/targets.h"

namespace jobs {

template <typename T>
using Word = std::pair<std::string_view, T>;

inline constexpr Word<CpuChoice> CpuWords[] = {
    {"native", CpuChoice::Native}, {"x86", CpuChoice::X86}, {"auto", CpuChoice::Auto}};

inline constexpr Word<maker::Target> TargetWords[] = {
    {"svga", maker::Target::svga}, {"vga256", maker::Target::vga256}, {"vga", maker::Target::vga},
    {"ega", maker::Target::ega},   {"cga", maker::Target::cga},       {"hercules", maker::Target::hercules}};

inline constexpr Word<maker::Dither> DitherWords[] = {{"none", maker::Dither::none},
                                                      {"floyd-steinberg", maker::Dither::floydSteinberg},
                                                      {"fs", maker::Dither::floydSteinberg},
                                                      {"ordered", maker::Dither::ordered}};

inline constexpr Word<maker::Gravity> GravityWords[] = {
    {"center", maker::Gravity::center},       {"north", maker::Gravity::north},
    {"northeast", maker::Gravity::northeast}, {"east", maker::Gravity::east},
    {"southeast", maker::Gravity::southeast}, {"south", maker::Gravity::south},
    {"southwest", maker::Gravity::southwest}, {"west", maker::Gravity::west},
    {"northwest", maker::Gravity::northwest}};

// The value `word` spells exactly; nothing for a word not among `words`.
template <typename T, std::size_t N>
std::optional<T> meaningOf(std::string_view word, const Word<T> (&words)[N]) {
    for (const auto& [spelt, value] : words)
        if (word == spelt) return value;
    return std::nullopt;
}

}  // namespace jobs
