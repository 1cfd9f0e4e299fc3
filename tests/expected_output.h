// What the program writes to standard output: three lines, each in one
// write. Every test and document check compares against this.
#pragma once

#include <numeric>
#include <string>
#include <vector>

namespace expected {

inline const std::vector<std::string> kLines = {"The next pointer for five is: 0\n", "five\n",
                                                "six\n"};

// The first n lines as one text; all of them by default.
inline std::string text(std::size_t n = kLines.size()) {
    return std::accumulate(kLines.begin(), kLines.begin() + static_cast<std::ptrdiff_t>(n),
                           std::string());
}

}  // namespace expected
