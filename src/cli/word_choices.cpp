#include "word_choices.h"

#include <algorithm>
#include <cctype>

namespace cli {

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
namespace {

// Edits from a to b, a swap of neighbours counting as one (optimal string
// alignment distance).
std::size_t editsBetween(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string oneOf(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

std::optional<std::string> nearestWord(const std::string& typed, const std::vector<std::string>& words) {
    constexpr std::size_t MostEdits = 2;
    std::optional<std::string> best;
    std::size_t bestEdits = MostEdits + 1;
    for (const std::string& word : words) {
        std::size_t edits = editsBetween(typed, word);
        if (!typed.empty() && word.starts_with(typed)) edits = std::min(edits, MostEdits);
        if (edits < bestEdits) best = word, bestEdits = edits;
    }
    return best;
}

}  // namespace cli
