// The program's output as README.md, the manual page and the benchmark's
// yardstick give it must be what the program prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "expected_output.h"

namespace {

const std::string kSource = WORD_LIST_SOURCE_DIR;

std::string readSource(const std::string& path) {
    std::ifstream file(kSource + "/" + path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text between the first begin after from and the end that follows it,
// or "(none)" where they are missing.
std::string between(const std::string& text, const std::string& from, const std::string& begin,
                    const std::string& end) {
    const std::size_t at = text.find(from);
    const std::size_t start = at == std::string::npos ? at : text.find(begin, at);
    const std::size_t stop =
        start == std::string::npos ? start : text.find(end, start + begin.size());
    if (stop == std::string::npos) {
        return "(none)";
    }
    return text.substr(start + begin.size(), stop - start - begin.size());
}

const std::string kBytes = std::to_string(expected::text().size()) + " bytes";

TEST(Docs, ReadmeShowsTheOutputAndItsSize) {
    const std::string readme = readSource("README.md");
    EXPECT_EQ(between(readme, "Its whole output", "```\n", "```\n"), expected::text());
    EXPECT_EQ(between(readme, "Its whole output", "", "on standard output"),
              "Its whole output, " + kBytes + " ");
}

TEST(Docs, ManualPageShowsTheOutputAndItsSize) {
    const std::string page = readSource("doc/word-list.1.in");
    EXPECT_EQ(between(page, ".SH OUTPUT\n", ".EX\n", ".EE\n"), expected::text());
    EXPECT_EQ(between(page, ".SH OUTPUT\n", "", " on standard output"),
              ".SH OUTPUT\nExactly three lines, " + kBytes + ",");
}

// Every status written in text as before, its digits, then after.
std::set<int> statuses(const std::string& text, const std::string& before,
                       const std::string& after) {
    std::set<int> found;
    for (std::size_t at = text.find(before); at != std::string::npos;
         at = text.find(before, at + 1)) {
        const std::size_t digits = at + before.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
            ++end;
        }
        if (end > digits && text.compare(end, after.size(), after) == 0) {
            found.insert(std::stoi(text.substr(digits, end - digits)));
        }
    }
    return found;
}

// Every text in text between a pair of quote marks that starts with the
// program's name: each message it quotes.
std::set<std::string> messages(const std::string& text, char quote) {
    std::set<std::string> found;
    for (std::size_t open = text.find(quote); open != std::string::npos;) {
        const std::size_t close = text.find(quote, open + 1);
        if (close == std::string::npos) {
            break;
        }
        const std::string quoted = text.substr(open + 1, close - open - 1);
        if (quoted.rfind("word-list: ", 0) == 0) {
            found.insert(quoted);
        }
        open = text.find(quote, close + 1);
    }
    return found;
}

const std::set<int> kStatuses = {expected::kSuccess, expected::kFailure};
// The statuses the prose names: the program's failure, and 127, the dynamic
// loader's or the C library's when the start fails before the program's
// own code runs.
const std::set<int> kNamedStatuses = {expected::kFailure, 127};
// The memory message without its newline, as the documents quote it.
const std::string kMemoryMessage =
    expected::kMemoryExhausted.substr(0, expected::kMemoryExhausted.size() - 1);

TEST(Docs, ReadmeGivesTheStatusesAndMessages) {
    // The last section: it ends where the file does.
    const std::string section =
        between(readSource("README.md") + "\n## ", "## Exit status", "\n", "\n## ");
    EXPECT_EQ(statuses(section, "\n| ", " |"), kStatuses) << section;
    std::set<int> named = statuses(section, "status ", "");
    named.merge(statuses(section, "Status ", ""));
    EXPECT_EQ(named, kNamedStatuses) << section;
    EXPECT_NE(section.find("`" + expected::kWriteErrorPrefix + "` followed by"), std::string::npos)
        << section;
    EXPECT_EQ(messages(section, '`'),
              std::set<std::string>({expected::kWriteErrorPrefix, kMemoryMessage}))
        << section;
}

TEST(Docs, ManualPageGivesTheStatusesAndMessages) {
    const std::string section =
        between(readSource("doc/word-list.1.in"), ".SH EXIT STATUS\n", "", ".SH EXAMPLES\n");
    EXPECT_EQ(statuses(section, ".TP\n.B ", "\n"), kStatuses) << section;
    EXPECT_EQ(statuses(section, "status ", ""), kNamedStatuses) << section;
    EXPECT_NE(section.find(".TP\n.B \"" + expected::kWriteErrorPrefix + "\\fIreason\\fP\"\n"),
              std::string::npos)
        << section;
    EXPECT_NE(section.find(".TP\n.B \"" + kMemoryMessage + "\"\n"), std::string::npos) << section;
    EXPECT_EQ(
        messages(section, '"'),
        std::set<std::string>({expected::kWriteErrorPrefix + "\\fIreason\\fP", kMemoryMessage}))
        << section;
}

// What the manual page says a write cut short keeps is what the behaviour
// tests show it keeps.
TEST(Docs, ManualPageGivesWhatAWriteCutShortKeeps) {
    // groff's quotes around the text kept, as the page writes them.
    const std::string claim = "a disk with " + std::to_string(expected::kRoomLeft) +
                              " bytes free keeps\n.RB \\(lq \"" +
                              expected::text().substr(0, expected::kRoomLeft) + "\" \\(rq.";
    EXPECT_NE(readSource("doc/word-list.1.in").find(claim), std::string::npos) << claim;
}

// The signals the manual page says end a run are those the behaviour tests
// end it with, and the one it says dumps core is the one that does.
TEST(Docs, ManualPageGivesTheSignalsThatEndARun) {
    const std::string section = between(readSource("doc/word-list.1.in"), "A run ended by a signal",
                                        "", ".SH ENVIRONMENT\n");
    std::set<std::string> named;
    std::set<std::string> ending;
    for (std::size_t at = section.find(".B SIG"); at != std::string::npos;
         at = section.find(".B SIG", at + 1)) {
        named.insert(section.substr(at + 3, section.find('\n', at) - at - 3));
    }
    for (const int sig : expected::kEndingSignals) {
        ending.insert(std::string("SIG") + sigabbrev_np(sig));
    }
    EXPECT_EQ(named, ending) << section;
    EXPECT_NE(section.find(".BR SIG" + std::string(sigabbrev_np(expected::kDumpsCore)) +
                           " 's\nwith a core dump"),
              std::string::npos)
        << section;
}

// The manual's examples, whole: a run, and a run on a full device, whose
// write error and status the behaviour tests pin.
TEST(Docs, ManualPageExamplesShowWhatTheProgramGives) {
    const std::string examples =
        between(readSource("doc/word-list.1.in"), ".SH EXAMPLES\n", ".EX\n", ".EE\n");
    EXPECT_EQ(examples, "$ word-list\n" + expected::text() + "$ word-list > /dev/full; echo $?\n" +
                            expected::kWriteErrorPrefix + std::strerror(ENOSPC) + "\n" +
                            std::to_string(expected::kFailure) + "\n");
}

// What bash prints for the script given, run in the sources with
// bench/counts.sh sourced.
std::string fromCounts(const std::string& script) {
    const std::string command =
        "cd '" + kSource + "' && bash -c 'source bench/counts.sh && " + script + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    EXPECT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 256> buffer{};
    std::size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), n);
    }
    return out;
}

// bench/counts.sh's /bin/echo prints the same bytes, as a yardstick.
TEST(Docs, BenchmarkYardstickPrintsTheSameBytes) {
    EXPECT_EQ(fromCounts("\"${echo_command[@]}\""), expected::text());
}

// The start-up targets live in bench/counts.sh, which enforces them;
// HACKING's table of architectures and its account of the x86-64 targets
// give the same, and the writes it allows are one for each line of the
// output.
TEST(Docs, StartUpTargetsAreTheBenchmarks) {
    std::istringstream targets(
        fromCounts("echo $echo_target $true_target $target_writes; "
                   "for arch in aarch64 ppc64el s390x riscv64 mips64el; do "
                   "echo $arch ${cross_targets[$arch]}; done"));
    std::string echoTarget;
    std::string trueTarget;
    std::size_t writes = 0;
    targets >> echoTarget >> trueTarget >> writes;
    EXPECT_EQ(writes, expected::kLines.size());
    const std::string hacking = readSource("HACKING.md");
    const std::string table = between(hacking, "| arch ", "\n| :--", "\n\n");
    // Each row's first and last cells.
    std::string rows;
    std::istringstream lines(table.substr(table.find('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string bar;
        std::string arch;
        cells >> bar >> arch;
        rows.append(arch).append(" ").append(line.substr(line.rfind('|', line.size() - 2) + 1));
        rows.append("\n");
    }
    std::string expectedRows = "x86-64 " + echoTarget + "\n";
    for (std::string arch, target; targets >> arch >> target;) {
        expectedRows.append(arch).append(" ").append(target).append("\n");
    }
    const auto strip = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        text.erase(std::remove(text.begin(), text.end(), '|'), text.end());
        return text;
    };
    EXPECT_EQ(strip(rows), strip(expectedRows));
    EXPECT_NE(hacking.find("(on x86-64 also at most " + trueTarget + " times `/bin/true`'s)"),
              std::string::npos);
}

}  // namespace
