// White-box tests: the program's source is compiled into this test with its
// entry point renamed (shape_program.h), so that the test can call it and
// then walk the nodes it left on the heap, and can build nodes of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "expected_output.h"
#include "recording_new.h"
#include "shape_program.h"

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
    const int status = shape_program::run();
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
    std::vector<const void*> nodes;
    std::vector<std::string> texts;
    for (const void* node = allocated.front(); node != nullptr && nodes.size() <= allocated.size();
         node = shape_program::next(node)) {
        nodes.push_back(node);
        texts.push_back(shape_program::text(node));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_EQ(nodes, std::vector<const void*>(allocated.begin(), allocated.end()));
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
    constexpr std::size_t kRoom = 128;
    alignas(std::max_align_t) std::array<unsigned char, kRoom> storage{};
    ASSERT_LE(shape_program::nodeSize(), storage.size());
    ASSERT_LE(shape_program::nodeAlignment(), alignof(std::max_align_t));
    storage.fill(0xA5);
    recording_new::start();
    const void* node = shape_program::build(storage.data(), named);
    const std::vector<void*> allocated = recording_new::stop();
    EXPECT_EQ(shape_program::text(node), GetParam());
    EXPECT_EQ(shape_program::next(node), nullptr);
    EXPECT_EQ(allocated.size(), onHeap ? 2U : 0U);
    shape_program::destroy(node);
}

INSTANTIATE_TEST_SUITE_P(Word, NewWord,
                         testing::Values("", "six", "a word longer than any short-string buffer"),
                         [](const auto& test) {
                             return test.index == 0 ? std::string("empty")
                                                    : "length_" + std::to_string(test.param.size());
                         });

}  // namespace
