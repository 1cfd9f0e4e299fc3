// Black-box tests: each case runs the built program in a child process with
// its standard streams, arguments, environment, limits and signal
// dispositions set up as the case says, then compares what came out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kOutput = "The next pointer for five is: 0\nfive\nsix\n";
constexpr std::size_t kOutputBytes = 41;
static_assert(kOutput.size() == kOutputBytes);
const std::string kLine1(kOutput.substr(0, kOutput.find('\n') + 1));

enum class Input { DevNull, Closed, Data };
enum class Output { File, Pipe, Full, Closed, BrokenPipe };

struct Setup {
    std::vector<std::string> args;
    Input input = Input::DevNull;
    Output output = Output::File;
    // The most bytes the child may write to any file (RLIMIT_FSIZE).
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // SIGPIPE and SIGXFSZ have their default action unless they are here.
    std::vector<int> ignoredSignals;
    std::vector<std::string> environment;  // added to the test's own
};

struct Result {
    std::string out;  // empty unless standard output is a file or a pipe
    std::string err;
    std::string status;  // as describe() gives it
};

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("killed by signal ") + strsignal(WTERMSIG(status)) +
               (WCOREDUMP(status) ? " (core dumped)" : "");
    }
    return "wait status " + std::to_string(status);
}

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Takes a new descriptor, or throws if there is none. The child's streams
// are dup2'd onto 0 to 2, so every descriptor is moved clear of them first:
// run with a standard stream closed, open() and pipe() would hand those out.
Fd own(int fd, const char* what) {
    check(fd >= 0, what);
    if (fd > 2) {
        return Fd(fd);
    }
    const Fd low(fd);
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    check(high >= 0, "fcntl");
    return Fd(high);
}

Fd openFile(const char* path, int flags) {
    return own(open(path, flags | O_CLOEXEC), path);
}

// A file with no name left, gone once closed.
Fd temporaryFile() {
    std::string name = testing::TempDir() + "word-list-test-XXXXXX";
    Fd fd = own(mkostemp(name.data(), O_CLOEXEC), "mkostemp");
    check(unlink(name.c_str()) == 0, "unlink");
    return fd;
}

struct Pipe {
    Fd read;
    Fd write;
};

Pipe makePipe() {
    std::array<int, 2> fds{};
    check(pipe2(fds.data(), O_CLOEXEC) == 0, "pipe2");
    return {own(fds[0], "pipe2"), own(fds[1], "pipe2")};
}

void append(const Fd& fd, std::string& text) {
    constexpr std::size_t kChunk = 4096;
    std::array<char, kChunk> buffer{};
    const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
    check(n >= 0, "read");
    text.append(buffer.data(), static_cast<std::size_t>(n));
}

// Reads each pipe to its end, taking whichever has data first, so that a
// child never waits to write one while this waits to read the other.
void drain(std::vector<std::pair<const Fd*, std::string*>> pipes) {
    while (!pipes.empty()) {
        std::vector<pollfd> polled(pipes.size());
        std::transform(pipes.begin(), pipes.end(), polled.begin(), [](const auto& pipe) {
            return pollfd{pipe.first->get(), POLLIN, 0};
        });
        check(poll(polled.data(), polled.size(), -1) >= 0, "poll");
        for (std::size_t i = polled.size(); i-- > 0;) {
            if (polled[i].revents == 0) {
                continue;
            }
            const std::size_t before = pipes[i].second->size();
            append(*pipes[i].first, *pipes[i].second);
            if (pipes[i].second->size() == before) {
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

std::string readFile(const Fd& fd) {
    check(lseek(fd.get(), 0, SEEK_SET) == 0, "lseek");
    std::string text;
    drain({{&fd, &text}});
    return text;
}

// The child's exit statuses when it cannot set itself up or exec, as in
// the shell.
constexpr int kSetupFailed = 126;
constexpr int kExecFailed = 127;

// Runs in the forked child and allocates nothing. fds holds the child's
// standard streams, -1 for one to be closed.
[[noreturn]] void execChild(const Setup& setup, const std::array<int, 3>& fds,
                            const std::vector<char*>& argv, const std::vector<char*>& envp) {
    int target = 0;
    for (const int fd : fds) {
        // dup2 leaves the copy open across exec; the originals are close-on-exec.
        const bool ok = fd < 0 ? close(target) == 0 || errno == EBADF : dup2(fd, target) >= 0;
        if (!ok) {
            _exit(kSetupFailed);
        }
        ++target;
    }
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        signal(sig, SIG_DFL);
    }
    for (const int sig : setup.ignoredSignals) {
        signal(sig, SIG_IGN);
    }
    const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(kSetupFailed);
    }
    execve(argv.front(), argv.data(), envp.data());
    _exit(kExecFailed);
}

// argv and envp are built before fork: the child must not allocate.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    std::transform(strings.begin(), strings.end(), pointers.begin(),
                   [](std::string& text) { return text.data(); });
    return pointers;
}

Result run(const std::string& program, const Setup& setup = {}) {
    std::vector<std::string> args{program};
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    std::vector<std::string> environment;
    // environ is a C array that ends at a null pointer.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    const std::vector<char*> argv = pointersTo(args);
    const std::vector<char*> envp = pointersTo(environment);

    Fd in;
    switch (setup.input) {
        case Input::DevNull:
            in = openFile("/dev/null", O_RDONLY);
            break;
        case Input::Closed:
            break;
        case Input::Data: {
            // Written and closed ahead: the child finds the data, then end of file.
            Pipe pipe = makePipe();
            const std::string data = "five\nsix\n--help\n";
            check(write(pipe.write.get(), data.data(), data.size()) ==
                      static_cast<ssize_t>(data.size()),
                  "write");
            in = std::move(pipe.read);
            break;
        }
    }

    Fd out;
    Fd outReader;
    switch (setup.output) {
        case Output::File:
            out = temporaryFile();
            break;
        case Output::Pipe: {
            Pipe pipe = makePipe();
            out = std::move(pipe.write);
            outReader = std::move(pipe.read);
            break;
        }
        case Output::BrokenPipe:
            out = std::move(makePipe().write);
            break;
        case Output::Full:
            out = openFile("/dev/full", O_WRONLY);
            break;
        case Output::Closed:
            break;
    }
    // A pipe, not a file, so that a limit on file size leaves it alone.
    Pipe err = makePipe();

    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        execChild(setup, {in.get(), out.get(), err.write.get()}, argv, envp);
    }

    // The parent's copies of the child's ends would keep the pipes open.
    err.write.reset();
    Result result;
    if (setup.output == Output::Pipe) {
        out.reset();
        drain({{&outReader, &result.out}, {&err.read, &result.err}});
    } else {
        drain({{&err.read, &result.err}});
    }
    int status = 0;
    check(waitpid(pid, &status, 0) == pid, "waitpid");
    result.status = describe(status);
    if (setup.output == Output::File) {
        result.out = readFile(out);
    }
    return result;
}

// Names each test of a table after its case.
const auto caseName = [](const auto& test) { return std::string(test.param.name); };

// Every way of starting the program that must not change what it does.
struct UnchangedCase {
    const char* name;
    Setup setup;
};

const std::vector<UnchangedCase> kUnchangedCases = {
    {"stdout_file_stdin_dev_null", {}},
    {"stdout_pipe", {.output = Output::Pipe}},
    {"several_arguments", {.args = {"one", "two", "three", "-v"}}},
    {"odd_byte_arguments", {.args = {"", "\xff\xfe", "a\nb", "-", "--", "%s%n"}}},
    {"help_argument", {.args = {"--help"}}},
    {"stdin_closed", {.input = Input::Closed}},
    {"stdin_data", {.input = Input::Data}},
};

void PrintTo(const UnchangedCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class Unchanged : public testing::TestWithParam<UnchangedCase> {};

TEST_P(Unchanged, WritesTheThreeLinesAndExitsZero) {
    const Result result = run(WORD_LIST, GetParam().setup);
    EXPECT_EQ(result.status, "exit status 0");
    EXPECT_EQ(result.out, kOutput);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Run, Unchanged, testing::ValuesIn(kUnchangedCases), caseName);

// Standard output that fails, at the first line or later.
struct WriteFailureCase {
    const char* name;
    Setup setup;
    std::string out;
    std::string err;
    std::string status;
};

const std::vector<WriteFailureCase> kWriteFailureCases = {
    {"full_device",
     {.output = Output::Full},
     "",
     "word-list: write error: No space left on device\n",
     "exit status 1"},
    {"stdout_closed",
     {.output = Output::Closed},
     "",
     "word-list: write error: Bad file descriptor\n",
     "exit status 1"},
    {"broken_pipe_sigpipe_ignored",
     {.output = Output::BrokenPipe, .ignoredSignals = {SIGPIPE}},
     "",
     "word-list: write error: Broken pipe\n",
     "exit status 1"},
    // The program leaves SIGPIPE's default action alone.
    {"broken_pipe_sigpipe_default",
     {.output = Output::BrokenPipe},
     "",
     "",
     "killed by signal Broken pipe"},
    {"file_full_after_line_1",
     {.fileSizeLimit = 32, .ignoredSignals = {SIGXFSZ}},
     kLine1,
     "word-list: write error: File too large\n",
     "exit status 1"},
    {"file_full_after_line_2",
     {.fileSizeLimit = 37, .ignoredSignals = {SIGXFSZ}},
     kLine1 + "five\n",
     "word-list: write error: File too large\n",
     "exit status 1"},
};

void PrintTo(const WriteFailureCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, IsReportedWithExitStatusOne) {
    const WriteFailureCase& expected = GetParam();
    const Result result = run(WORD_LIST, expected.setup);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
}

INSTANTIATE_TEST_SUITE_P(Run, WriteFailure, testing::ValuesIn(kWriteFailureCases), caseName);

// The injection must be seen to fire before its failures mean anything: the
// program allocates exactly its six nodes, each through operator new.
TEST(AllocationFailure, TestBuildCountsSixAllocations) {
    const Result result = run(WORD_LIST_FAILING_NEW);
    EXPECT_EQ(result.status, "exit status 0");
    EXPECT_EQ(result.out, kOutput);
    EXPECT_EQ(result.err, "operator new calls: 6\n");
}

// From the k-th allocation on, every allocation fails.
class AllocationFailureFrom : public testing::TestWithParam<int> {};

TEST_P(AllocationFailureFrom, IsReportedWithExitStatusOne) {
    const int k = GetParam();
    const Result result =
        run(WORD_LIST_FAILING_NEW, {.environment = {"FAIL_NEW_FROM=" + std::to_string(k)}});
    EXPECT_EQ(result.status, "exit status 1");
    // Only the sixth node is made after the first line is written.
    EXPECT_EQ(result.out, k == 6 ? kLine1 : "");
    EXPECT_EQ(result.err, "word-list: memory exhausted\n");
}

INSTANTIATE_TEST_SUITE_P(Run, AllocationFailureFrom, testing::Range(1, 7),
                         [](const auto& test) { return "node_" + std::to_string(test.param); });

}  // namespace
