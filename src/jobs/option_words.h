// The words of the options that choose from a list, as the command line and
// the web page spell them: the first word for a value is its name, later
// ones (fs) are other spellings of it.
#pragma once
#include <array>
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

inline constexpr auto CpuWords =
    std::to_array<Word<CpuChoice>>({{"native", CpuChoice::Native}, {"x86", CpuChoice::X86}, {"auto", CpuChoice::Auto}});

// The screens by their names in the table of targets.
inline constexpr auto TargetWords = [] {
    std::array<Word<maker::Target>, std::size(maker::Targets)> words;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = {maker::Targets[i].name, maker::Targets[i].target};
    return words;
}();

inline constexpr auto DitherWords = std::to_array<Word<maker::Dither>>({{"none", maker::Dither::none},
                                                                        {"floyd-steinberg", maker::Dither::floydSteinberg},
                                                                        {"fs", maker::Dither::floydSteinberg},
                                                                        {"ordered", maker::Dither::ordered}});

inline constexpr auto GravityWords = std::to_array<Word<maker::Gravity>>({
    {"center", maker::Gravity::center},       {"north", maker::Gravity::north},
    {"northeast", maker::Gravity::northeast}, {"east", maker::Gravity::east},
    {"southeast", maker::Gravity::southeast}, {"south", maker::Gravity::south},
    {"southwest", maker::Gravity::southwest}, {"west", maker::Gravity::west},
    {"northwest", maker::Gravity::northwest}});

// The value `word` spells exactly; nothing for a word not among `words`.
template <typename T, std::size_t N>
std::optional<T> meaningOf(std::string_view word, const std::array<Word<T>, N>& words) {
    for (const auto& [spelt, value] : words)
        if (word == spelt) return value;
    return std::nullopt;
}

}  // namespace jobs
