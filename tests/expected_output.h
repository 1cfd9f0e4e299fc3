// What the program writes: three lines to standard output, each in one
// write, and its statuses and messages. Every test and document check
// compares against this.
#pragma once

#include <csignal>
#include <numeric>
#include <string>
#include <vector>

namespace expected {

inline const std::vector<std::string> kLines = {"The next pointer for five is: 0\n", "five\n",
                                                "six\n"};

// The program's two exit statuses, and the lines it writes to standard error
// with status 1: a write error is this prefix and the system's reason.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
inline const std::string kWriteErrorPrefix = "word-list: write error: ";
inline const std::string kMemoryExhausted = "word-list: memory exhausted\n";

// A write cut short keeps what fitted of its line: a file with room for
// kRoomLeft more bytes keeps that much of the first line.
constexpr std::size_t kRoomLeft = 6;

// The signals that end a run at their default actions, as a stopped write
// raises them (a pipe nobody reads, a file-size limit), and the one whose
// default action dumps core (signal(7)).
inline const std::vector<int> kEndingSignals = {SIGPIPE, SIGXFSZ};
constexpr int kDumpsCore = SIGXFSZ;

// The first n lines as one text; all of them by default.
inline std::string text(std::size_t n = kLines.size()) {
    return std::accumulate(kLines.begin(), kLines.begin() + static_cast<std::ptrdiff_t>(n),
                           std::string());
}

}  // namespace expected
