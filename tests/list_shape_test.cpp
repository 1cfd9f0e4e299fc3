// White-box tests: the program's source is compiled into this test with its
// entry point renamed (main=wordListMain), so that the test can call it and
// then walk the nodes it left on the heap, and can build nodes of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "expected_output.h"
#include "main.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file.
#include "recording_new.h"

namespace {

struct MainRun {
    int status;
    std::string out;
    std::vector<void*> allocated;  // every block, in order
};

// Runs the program's main with standard output on a file.
MainRun runMain() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::string name = testing::TempDir() + "word-list-shape-XXXXXX";
    const int file = mkostemp(name.data(), O_CLOEXEC);
    EXPECT_GE(file, 0);
    unlink(name.c_str());
    dup2(file, STDOUT_FILENO);

    recording_new::start();
    const int status = wordListMain();
    std::vector<void*> allocated = recording_new::stop();

    // The program has closed its standard output; the test's own comes back.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text(64, '\0');
    const ssize_t n = pread(file, text.data(), text.size(), 0);
    close(file);
    text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return {status, text, allocated};
}

TEST(ListShape, ReadsOneToSixFromTheFirstNodeAndEndsInNull) {
    const MainRun run = runMain();
    EXPECT_EQ(run.out, expected::text());
    EXPECT_EQ(run.status, 0);
    const std::vector<void*>& allocated = run.allocated;
    ASSERT_FALSE(allocated.empty());

    // The nodes were allocated one to six, so the i-th node along the links
    // must be the i-th allocation: a link to the wrong node, a node skipped or
    // a cycle all break that. One step more than there are nodes is enough
    // to see a cycle.
    std::vector<void*> nodes;
    std::vector<std::string> texts;
    for (Word* node = static_cast<Word*>(allocated.front());
         node != nullptr && nodes.size() <= allocated.size(); node = node->next) {
        nodes.push_back(node);
        texts.push_back(node->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_EQ(nodes, allocated);
}

class NewWord : public testing::TestWithParam<std::string> {};

// Built in storage full of stale bytes, as a reused heap block would be, so
// that a link left uninitialised shows. The text is copied from the
// parameter, not moved: a word too long for the string's own small buffer
// then takes two blocks, one for the parameter and one for the copy.
TEST_P(NewWord, HoldsACopyOfItsTextAndNoLink) {
    const std::string named = GetParam();
    const std::string shortest;
    const bool onHeap = named.size() > shortest.capacity();
    alignas(Word) std::array<unsigned char, sizeof(Word)> storage{};
    storage.fill(0xA5);
    recording_new::start();
    const Word* node = new (storage.data()) Word(named);
    const std::vector<void*> allocated = recording_new::stop();
    EXPECT_EQ(node->text, GetParam());
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(allocated.size(), onHeap ? 2U : 0U);
    node->~Word();
}

INSTANTIATE_TEST_SUITE_P(Word, NewWord,
                         testing::Values("", "six", "a word longer than any short-string buffer"),
                         [](const auto& test) {
                             return test.index == 0 ? std::string("empty")
                                                    : "length_" + std::to_string(test.param.size());
                         });

}  // namespace
