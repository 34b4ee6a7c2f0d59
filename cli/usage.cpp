// SPDX-License-Identifier: MIT
#include "cli/usage.h"

#include <algorithm>
#include <iostream>

namespace vx::cli {

// Words usage errors and finds the nearest known word for a mistyped one. usage_error prints what
// usage_text builds and hands back the exit code. did_you_mean measures the candidates with
// edit_distance and returns a hint.
std::string usage_text(const std::string& message)
{
    return "vexorbia-cli: " + message + "\nRun with --help for more information.\n";
}

int usage_error(const std::string& message)
{
    std::cerr << usage_text(message);
    return usage;
}

} // namespace vx::cli

namespace vx::cli {

std::size_t edit_distance(const std::string& a, const std::string& b)
{
    // Rows i - 2, i - 1 and i of the table of prefix distances.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] != b[j - 1])});
            // Swapped neighbours cost one edit on top of the prefixes before both: "ab" to "ba"
            // gives 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, last);
        // Now last is the row just filled and row the oldest, free to overwrite.
        std::swap(last, row);
    }
    return last[b.size()];
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates)
{
    const std::string* best = nullptr;
    // One edit for a short word, two for a longer one.
    std::size_t best_distance = word.size() <= 4 ? 2 : 3;
    for (const std::string& c : candidates) {
        const std::size_t d = edit_distance(word, c);
        // The bound is exclusive and shrinks with each hit, so the first of equals stays; d <
        // word.size() keeps "x" from suggesting "y".
        if (d > 0 && d < best_distance && d < word.size()) {
            best = &c;
            best_distance = d;
        }
    }
    return best ? " (did you mean \"" + *best + "\"?)" : "";
}

} // namespace vx::cli
