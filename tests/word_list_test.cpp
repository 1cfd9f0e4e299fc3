// Black-box tests: each case runs a built program in a child process with
// its standard streams, arguments, environment, limits and signal
// dispositions set up as the case says, then compares what came out, write
// by write, and that standard output's file status flags, which the program
// shares with whoever opened it, are as it found them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "catchable_signals.h"
#include "expected_output.h"

namespace {

using Writes = std::vector<std::string>;

const Writes& kLines = expected::kLines;
const std::string& kMemoryExhausted = expected::kMemoryExhausted;
const std::string kSucceeded = "exit status " + std::to_string(expected::kSuccess);
const std::string kFailed = "exit status " + std::to_string(expected::kFailure);

// Whether the programs run under an emulator (qemu-user) here.
constexpr bool kEmulated = WORD_LIST_EMULATED;

// Closing standard output fails with errno e, as it may on NFS.
std::string failClose(int e) {
    return "FAIL_CLOSE_STDOUT=" + std::to_string(e);
}

enum class Input { DevNull, Closed, Data };
// NonBlockingPipe is a pipe whose description is O_NONBLOCK, as a reader's
// event loop may leave it; FullNonBlockingPipe one with no room left.
enum class Output {
    Pipe,
    NonBlockingPipe,
    FullNonBlockingPipe,
    File,
    Full,
    Closed,
    BrokenPipe,
    Terminal,
    HungUpTerminal
};

// How a case starts the program, set up by chained setters on a Setup().
struct Setup {
    std::string program = WORD_LIST;
    std::vector<std::string> args;
    Input input = Input::DevNull;
    Output output = Output::Pipe;
    // The most bytes the child may write to any file (RLIMIT_FSIZE).
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Every signal has its default action unless it is here, and none is
    // blocked unless it is in blockedSignals.
    std::vector<int> ignoredSignals;
    std::vector<int> blockedSignals;
    std::vector<std::string> environment;  // added to the test's own
    bool stderrClosed = false;

    Setup& withEnv(const std::vector<std::string>& variables) {
        environment.insert(environment.end(), variables.begin(), variables.end());
        return *this;
    }
    // The test build that counts allocations and fails them, or close, when
    // its environment says so.
    Setup& faulty(const std::vector<std::string>& variables = {}) {
        program = WORD_LIST_FAULTS;
        return withEnv(variables);
    }
    Setup& withArgs(std::vector<std::string> values) {
        args = std::move(values);
        return *this;
    }
    Setup& reading(Input value) {
        input = value;
        return *this;
    }
    Setup& writing(Output value) {
        output = value;
        return *this;
    }
    Setup& ignoring(int sig) {
        ignoredSignals.push_back(sig);
        return *this;
    }
    Setup& ignoringAll() {
        ignoredSignals = catchableSignals(kEmulated);
        return *this;
    }
    Setup& blockingAll() {
        blockedSignals = catchableSignals(kEmulated);
        return *this;
    }
    // Standard output on a file that takes this many bytes.
    Setup& fileFullAt(rlim_t bytes) {
        fileSizeLimit = bytes;
        return writing(Output::File);
    }
    Setup& closingStderr() {
        stderrClosed = true;
        return *this;
    }
};

struct Result {
    // Through a pipe or to a terminal, each write to standard output; from a
    // file, its whole content as one entry.
    Writes out;
    Writes err;          // each write to standard error
    std::string status;  // as describe() gives it
    // Standard output's file status flags (F_GETFL) before and after.
    int flagsBefore = -1;
    int flagsAfter = -1;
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

struct Terminal {
    Fd master;
    Fd slave;
};

// A pseudo-terminal, in raw mode so that what is written reaches its master
// side unchanged. Not the child's controlling terminal, so no SIGHUP comes
// when it goes away.
Terminal openTerminal() {
    Fd master = own(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), "posix_openpt");
    check(grantpt(master.get()) == 0 && unlockpt(master.get()) == 0, "grantpt");
    Fd slave = openFile(ptsname(master.get()), O_WRONLY | O_NOCTTY);
    termios mode{};
    check(tcgetattr(slave.get(), &mode) == 0, "tcgetattr");
    cfmakeraw(&mode);
    check(tcsetattr(slave.get(), TCSANOW, &mode) == 0, "tcsetattr");
    return {std::move(master), std::move(slave)};
}

// The terminal's other side, once the side that owned it has closed, as
// when a terminal window goes away: every write fails with EIO.
Fd hungUpTerminal() {
    return std::move(openTerminal().slave);
}

// In packet mode (O_DIRECT) a pipe keeps the boundaries of the writes: each
// read gives one write. It is made to hold 256 of them, far more than a run
// writes, so the child never waits for a reader, and the parent reads the
// pipes only once the child has ended.
Pipe makePipe() {
    std::array<int, 2> fds{};
    check(pipe2(fds.data(), O_CLOEXEC | O_DIRECT) == 0, "pipe2");
    Pipe pipe{own(fds[0], "pipe2"), own(fds[1], "pipe2")};
    constexpr int kCapacity = 256 * 4096;
    check(fcntl(pipe.write.get(), F_SETPIPE_SZ, kCapacity) >= 0, "F_SETPIPE_SZ");
    return pipe;
}

// A pipe with no room left for even one byte, its description O_NONBLOCK:
// every write to it fails with EAGAIN. Its reader stays open and reads
// nothing.
Pipe fullNonBlockingPipe() {
    std::array<int, 2> fds{};
    check(pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) == 0, "pipe2");
    Pipe pipe{own(fds[0], "pipe2"), own(fds[1], "pipe2")};
    const std::string page(4096, 'x');
    for (const std::size_t size : {page.size(), std::size_t{1}}) {
        while (write(pipe.write.get(), page.data(), size) > 0) {
        }
        check(errno == EAGAIN, "write");
    }
    return pipe;
}

// Each read to the end: from a pipe, each write that came through it. A
// terminal's master side ends with EIO once its other side is closed.
Writes readAll(const Fd& fd) {
    constexpr std::size_t kPacket = 4096;  // a pipe's largest packet
    std::array<char, kPacket> buffer{};
    Writes writes;
    for (;;) {
        const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
        if (n == 0 || (n < 0 && errno == EIO && isatty(fd.get()) == 1)) {
            return writes;
        }
        check(n >= 0, "read");
        writes.emplace_back(buffer.data(), static_cast<std::size_t>(n));
    }
}

// A text cut into pieces of the sizes given, and what is left over as one
// more: what each write to a terminal carried.
Writes cut(const std::string& text, const std::vector<std::size_t>& sizes) {
    Writes pieces;
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        pieces.push_back(text.substr(at, size));
        at = std::min(text.size(), at + size);
    }
    if (at < text.size()) {
        pieces.push_back(text.substr(at));
    }
    return pieces;
}

// A file's whole content, as one entry.
Writes readFile(const Fd& fd) {
    check(lseek(fd.get(), 0, SEEK_SET) == 0, "lseek");
    std::string text;
    for (const std::string& chunk : readAll(fd)) {
        text += chunk;
    }
    return text.empty() ? Writes{} : Writes{text};
}

// The child's exit statuses when it cannot set itself up or exec, as in
// the shell.
constexpr int kSetupFailed = 126;
constexpr int kExecFailed = 127;

// Runs in the forked child. fds holds the child's standard streams, -1 for
// one to be closed. The test is one thread, so the child may allocate. When
// traced, the child stops at its exec for the parent to follow it.
[[noreturn]] void execChild(Setup setup, const std::array<int, 3>& fds, bool traced) {
    int target = 0;
    for (const int fd : fds) {
        // dup2 leaves the copy open across exec; the originals are close-on-exec.
        const bool ok = fd < 0 ? close(target) == 0 || errno == EBADF : dup2(fd, target) >= 0;
        if (!ok) {
            _exit(kSetupFailed);
        }
        ++target;
    }
    sigset_t blocked{};
    sigemptyset(&blocked);
    for (const int sig : catchableSignals(kEmulated)) {
        signal(sig, SIG_DFL);
    }
    for (const int sig : setup.ignoredSignals) {
        signal(sig, SIG_IGN);
    }
    for (const int sig : setup.blockedSignals) {
        sigaddset(&blocked, sig);
    }
    if (sigprocmask(SIG_SETMASK, &blocked, nullptr) != 0) {
        _exit(kSetupFailed);
    }
    // No core dumps, so that a signal's status is the same wherever it runs.
    const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
    const rlimit noCore{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) {
        _exit(kSetupFailed);
    }
    for (std::string& variable : setup.environment) {
        putenv(variable.data());
    }
    // Through the emulator, when the program is built for another machine.
    std::vector<std::string> command = {WORD_LIST_EMULATOR};
    command.push_back(setup.program);
    command.insert(command.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv(command.size() + 1, nullptr);
    std::transform(command.begin(), command.end(), argv.begin(),
                   [](std::string& word) { return word.data(); });
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        _exit(kSetupFailed);
    }
    execv(argv.front(), argv.data());
    _exit(kExecFailed);
}

// Follows a child that execChild traces to its end, and gives its wait
// status. sizes gets the size of each write (or writev) to its standard
// output, from the system call's result.
int traceWrites(pid_t pid, std::vector<std::size_t>& sizes) {
    int status = 0;
    check(waitpid(pid, &status, 0) == pid, "waitpid");
    if (!WIFSTOPPED(status)) {
        return status;  // it never reached its exec
    }
    check(ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0,
          "PTRACE_SETOPTIONS");
    constexpr int kSyscallStop = SIGTRAP | 0x80;
    bool writing = false;
    int pending = 0;  // a signal the child was stopped for, passed on
    for (;;) {
        check(ptrace(PTRACE_SYSCALL, pid, nullptr, pending) == 0, "PTRACE_SYSCALL");
        check(waitpid(pid, &status, 0) == pid, "waitpid");
        if (!WIFSTOPPED(status)) {
            return status;
        }
        pending = WSTOPSIG(status) == kSyscallStop ? 0 : WSTOPSIG(status);
        __ptrace_syscall_info info{};
        if (pending != 0 || ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            continue;
        }
        // The kernel's answer is a union, told apart by op.
        // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access)
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            writing = (info.entry.nr == SYS_write || info.entry.nr == SYS_writev) &&
                      info.entry.args[0] == STDOUT_FILENO;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && writing) {
            sizes.push_back(static_cast<std::size_t>(std::max<std::int64_t>(info.exit.rval, 0)));
            writing = false;
        }
        // NOLINTEND(cppcoreguidelines-pro-type-union-access)
    }
}

Result run(const Setup& setup) {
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
        case Output::Pipe:
        case Output::NonBlockingPipe: {
            Pipe pipe = makePipe();
            out = std::move(pipe.write);
            outReader = std::move(pipe.read);
            break;
        }
        case Output::FullNonBlockingPipe: {
            Pipe pipe = fullNonBlockingPipe();
            out = std::move(pipe.write);
            outReader = std::move(pipe.read);
            break;
        }
        case Output::Terminal: {
            Terminal terminal = openTerminal();
            out = std::move(terminal.slave);
            outReader = std::move(terminal.master);
            break;
        }
        case Output::File:
            out = temporaryFile();
            break;
        case Output::BrokenPipe:
            out = std::move(makePipe().write);
            break;
        case Output::HungUpTerminal:
            out = hungUpTerminal();
            break;
        case Output::Full:
            out = openFile("/dev/full", O_WRONLY);
            break;
        case Output::Closed:
            break;
    }
    if (setup.output == Output::NonBlockingPipe) {
        check(fcntl(out.get(), F_SETFL, fcntl(out.get(), F_GETFL) | O_NONBLOCK) == 0, "F_SETFL");
    }
    // A pipe, not a file, so that a limit on file size leaves it alone.
    Pipe err = makePipe();

    // Where a write may end up in pieces, each is seen: a pipe keeps them
    // apart, a terminal does not, so there the child's writes are traced.
    // qemu-user runs no ptrace, so under it the terminal's text is one entry.
    const bool traced = setup.output == Output::Terminal && !kEmulated;
    const int flagsBefore = fcntl(out.get(), F_GETFL);
    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        execChild(setup, {in.get(), out.get(), setup.stderrClosed ? -1 : err.write.get()}, traced);
    }

    // The parent's copies of the child's ends would keep the pipes open.
    err.write.reset();
    int status = 0;
    std::vector<std::size_t> sizes;
    if (traced) {
        status = traceWrites(pid, sizes);
    } else {
        check(waitpid(pid, &status, 0) == pid, "waitpid");
    }
    Result result{{}, readAll(err.read), describe(status), flagsBefore, fcntl(out.get(), F_GETFL)};
    switch (setup.output) {
        case Output::File:
            result.out = readFile(out);
            break;
        case Output::Pipe:
        case Output::NonBlockingPipe:
            out.reset();
            result.out = readAll(outReader);
            break;
        case Output::Terminal: {
            out.reset();
            std::string text;
            for (const std::string& chunk : readAll(outReader)) {
                text += chunk;
            }
            result.out = traced ? cut(text, sizes) : Writes{text};
            break;
        }
        default:
            break;
    }
    return result;
}

struct Case {
    std::string name;
    Setup setup;
    Writes out;
    Writes err;
    std::string status;
    // What to look at when the case fails for want of something it needs.
    std::string hint = {};
};

void PrintTo(const Case& testCase, std::ostream* os) {
    *os << testCase.name;
}

class Run : public testing::TestWithParam<Case> {};

TEST_P(Run, WritesWhatItShould) {
    const Case& expected = GetParam();
    const Result result = run(expected.setup);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err) << expected.hint;
    EXPECT_EQ(result.flagsAfter, result.flagsBefore) << "standard output's file status flags";
}

const auto caseName = [](const auto& test) { return test.param.name; };

// Every way of starting the program that must not change what it does.
Case unchanged(std::string name, const Setup& setup, Writes out = kLines) {
    return {std::move(name), setup, std::move(out), {}, kSucceeded};
}

INSTANTIATE_TEST_SUITE_P(
    Unchanged, Run,
    testing::Values(
        unchanged("stdout_pipe", Setup()),
        unchanged("stdout_nonblocking_pipe", Setup().writing(Output::NonBlockingPipe)),
        unchanged("stdout_file", Setup().writing(Output::File), {expected::text()}),
        // Where the C library would buffer by line or not at all.
        unchanged("stdout_terminal", Setup().writing(Output::Terminal),
                  kEmulated ? Writes{expected::text()} : kLines),
        unchanged("several_arguments", Setup().withArgs({"one", "two", "three", "-v"})),
        unchanged("odd_byte_arguments",
                  Setup().withArgs({"", "\xff\xfe", "a\nb", "-", "--", "%s%n"})),
        unchanged("help_argument", Setup().withArgs({"--help"})),
        unchanged("stdin_closed", Setup().reading(Input::Closed)),
        unchanged("stdin_data", Setup().reading(Input::Data)),
        // What a C or C++ program may take from its environment:
        // a UTF-8 locale (C.UTF-8 is built into the C library),
        // messages' language, POSIX mode, malloc's settings.
        unchanged("hostile_environment",
                  Setup().withEnv({"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "LANGUAGE=fr:de",
                                   "POSIXLY_CORRECT=1", "MALLOC_PERTURB_=165", "MALLOC_CHECK_=3",
                                   "GLIBC_TUNABLES=glibc.malloc.junk=1:=:x=y=z"})),
        // A locale this system lacks: taking it from the
        // environment would throw, and end the process.
        unchanged("missing_locale", Setup().withEnv({"LC_ALL=xx_XX.UTF-8", "LANG=xx_XX.UTF-8"})),
        // The C library cannot allocate standard output's buffer.
        unchanged("large_mallocs_fail", Setup().faulty({"FAIL_MALLOC_ABOVE=1024"}))),
    caseName);

Case failure(std::string name, const Setup& setup, Writes out, const std::string& err) {
    return {std::move(name), setup, std::move(out), {err}, kFailed};
}

std::string writeError(const char* reason) {
    return expected::kWriteErrorPrefix + reason + "\n";
}

// Standard output that fails: at the first line, later, or only when closed.
INSTANTIATE_TEST_SUITE_P(
    WriteFailure, Run,
    testing::Values(failure("full_device", Setup().writing(Output::Full), {},
                            writeError("No space left on device")),
                    failure("stdout_closed", Setup().writing(Output::Closed), {},
                            writeError("Bad file descriptor")),
                    failure("terminal_hung_up", Setup().writing(Output::HungUpTerminal), {},
                            writeError("Input/output error")),
                    // Nothing is lost unreported where a write would block.
                    failure("nonblocking_pipe_full", Setup().writing(Output::FullNonBlockingPipe),
                            {}, writeError("Resource temporarily unavailable")),
                    failure("broken_pipe_sigpipe_ignored",
                            Setup().writing(Output::BrokenPipe).ignoring(SIGPIPE), {},
                            writeError("Broken pipe")),
                    // The program leaves SIGPIPE's default action alone.
                    Case{"broken_pipe_sigpipe_default",
                         Setup().writing(Output::BrokenPipe),
                         {},
                         {},
                         "killed by signal Broken pipe"},
                    // A write cut short keeps what fitted of its line.
                    failure("file_full_in_line_1",
                            Setup().fileFullAt(expected::kRoomLeft).ignoring(SIGXFSZ),
                            {expected::text().substr(0, expected::kRoomLeft)},
                            writeError("File too large")),
                    failure("file_full_after_line_1",
                            Setup().fileFullAt(expected::text(1).size()).ignoring(SIGXFSZ),
                            {expected::text(1)}, writeError("File too large")),
                    failure("file_full_after_line_2",
                            Setup().fileFullAt(expected::text(2).size()).ignoring(SIGXFSZ),
                            {expected::text(2)}, writeError("File too large")),
                    // And SIGXFSZ's.
                    Case{"file_full_sigxfsz_default",
                         Setup().fileFullAt(expected::text(1).size()),
                         {expected::text(1)},
                         {},
                         "killed by signal File size limit exceeded"},
                    // With nowhere to say why, the status alone tells.
                    Case{"full_device_stderr_closed",
                         Setup().writing(Output::Full).closingStderr(),
                         {},
                         {},
                         kFailed},
                    // The first failure is the one reported.
                    failure("full_device_and_close_fails",
                            Setup().writing(Output::Full).faulty({failClose(EIO)}), {},
                            writeError("No space left on device"))),
    caseName);

// Closing fails after every line is out, each reason reported as it came,
// the longest of the C library's included.
INSTANTIATE_TEST_SUITE_P(
    CloseFailure, Run,
    testing::Values(failure("EIO", Setup().faulty({failClose(EIO)}), kLines,
                            writeError("Input/output error")),
                    failure("ENOSPC", Setup().faulty({failClose(ENOSPC)}), kLines,
                            writeError("No space left on device")),
                    failure("EDQUOT", Setup().faulty({failClose(EDQUOT)}), kLines,
                            writeError("Disk quota exceeded")),
                    failure("EILSEQ", Setup().faulty({failClose(EILSEQ)}), kLines,
                            writeError("Invalid or incomplete multibyte or wide character"))),
    caseName);

// From the k-th allocation on, every allocation fails.
std::string failNewFrom(int k) {
    return "FAIL_NEW_FROM=" + std::to_string(k);
}

std::vector<Case> allocationFailures() {
    // The injection must be seen to fire before its failures mean anything:
    // the program allocates exactly its six nodes, each through operator new.
    std::vector<Case> cases = {
        {"counts_six", Setup().faulty(), kLines, {"operator new calls: 6\n"}, kSucceeded}};
    for (int k = 1; k <= 6; ++k) {
        // Only the sixth node is made after the first line is written.
        cases.push_back(failure("node_" + std::to_string(k), Setup().faulty({failNewFrom(k)}),
                                k == 6 ? Writes{kLines[0]} : Writes{}, kMemoryExhausted));
    }
    cases.push_back(failure(
        "after_nodes_and_file_full_after_line_2",
        Setup().faulty({failNewFrom(7)}).fileFullAt(expected::text(2).size()).ignoring(SIGXFSZ),
        {expected::text(2)}, writeError("File too large")));
    cases.push_back(failure("after_nodes_and_close_fails",
                            Setup().faulty({failNewFrom(7), failClose(EIO)}), kLines,
                            writeError("Input/output error")));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllocationFailure, Run, testing::ValuesIn(allocationFailures()), caseName);

// Two faults in one run: the first one met is reported. A write at each
// line fails and so does the close; an allocation fails and so does a
// write, or the close.
std::vector<Case> faultPairs() {
    std::vector<Case> cases;
    for (std::size_t line = 1; line <= kLines.size(); ++line) {
        const std::string written = expected::text(line - 1);
        cases.push_back(
            failure("write_at_line_" + std::to_string(line) + "_and_close",
                    Setup().faulty({failClose(EIO)}).fileFullAt(written.size()).ignoring(SIGXFSZ),
                    written.empty() ? Writes{} : Writes{written}, writeError("File too large")));
    }
    for (int k = 1; k <= 6; ++k) {
        // Only the sixth node comes after a write, the first line's; reporting
        // that write's error allocates nothing, so memory running out at the
        // same time does not hide it.
        cases.push_back(failure("node_" + std::to_string(k) + "_and_write",
                                Setup().faulty({failNewFrom(k)}).writing(Output::Full), {},
                                k == 6 ? writeError("No space left on device") : kMemoryExhausted));
        cases.push_back(failure("node_" + std::to_string(k) + "_and_close",
                                Setup().faulty({failNewFrom(k), failClose(EIO)}),
                                k == 6 ? Writes{kLines[0]} : Writes{}, kMemoryExhausted));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FaultPair, Run, testing::ValuesIn(faultPairs()), caseName);

// The C library has French messages here (Debian's libc-l10n), which it
// would use, with LANGUAGE set, once a program took its locale from the
// environment through any of these variables. The program takes none, so
// its messages stay as they are. The faults build, told to take the locale,
// shows that the French ones are there to be used. Under qemu-user the C
// library reads this machine's compiled locales, C.UTF-8 among them, which
// a big-endian one (s390x) cannot: there no locale can be taken, and the
// cases are left out.
constexpr bool kLocalesReadable = !kEmulated || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

std::vector<Case> localeCases() {
    if (!kLocalesReadable) {
        return {};
    }
    const auto frenchThrough = [](const std::string& variable) {
        return failure(
            "french_through_" + variable,
            Setup().writing(Output::Full).withEnv({variable + "=C.UTF-8", "LANGUAGE=fr"}), {},
            writeError("No space left on device"));
    };
    Case french =
        failure("faults_build_taking_the_locale_speaks_french",
                Setup()
                    .writing(Output::Full)
                    .faulty({"LOCALE_FROM_ENVIRONMENT=1", "LC_ALL=C.UTF-8", "LANGUAGE=fr"}),
                {}, writeError("Aucun espace disponible sur le p\xc3\xa9riph\xc3\xa9rique"));
    french.hint = "The C library's French messages come from Debian's package libc-l10n.";
    return {french, frenchThrough("LC_ALL"), frenchThrough("LC_MESSAGES"), frenchThrough("LANG")};
}

INSTANTIATE_TEST_SUITE_P(Locale, Run, testing::ValuesIn(localeCases()), caseName);

// The table of catchable signals is the system's, at both ends: every
// signal, from 1 to the last real-time one, whose action a process can set
// (to ignored, and back), and no other; under qemu-user the standard ones.
TEST(CatchableSignals, AreThoseTheSystemLetsBeSet) {
    std::vector<int> settable;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction ignore {};
        struct sigaction old {};
        ignore.sa_handler = SIG_IGN;
        if (sigaction(sig, &ignore, &old) == 0) {
            sigaction(sig, &old, nullptr);
            if (!kEmulated || sig < SIGRTMIN) {
                settable.push_back(sig);
            }
        }
    }
    EXPECT_EQ(catchableSignals(kEmulated), settable);
}

// The signal list as the faults build reports it at exit, of the catchable
// signals the program can be seen to leave alone. qemu-user keeps SIGSEGV
// and SIGBUS for itself, and never shows them to the program as ignored or
// blocked.
std::string signalList() {
    std::string list;
    for (const int sig : catchableSignals(kEmulated)) {
        if (!kEmulated || (sig != SIGSEGV && sig != SIGBUS)) {
            list += " " + std::to_string(sig);
        }
    }
    return list;
}

// A sanitizer runtime handles SIGSEGV, SIGBUS and SIGFPE itself unless told
// not to; the program's own actions are the ones under test.
const std::vector<std::string> kReportSignals = {
    "REPORT_SIGNALS=1",
    "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0"};

// Every catchable signal's action, and the blocked mask, stay as the
// program found them.
INSTANTIATE_TEST_SUITE_P(
    Signals, Run,
    testing::Values(Case{"all_default",
                         Setup().faulty(kReportSignals),
                         kLines,
                         {"ignored:\nhandled:\nblocked:\n"},
                         kSucceeded},
                    Case{"all_ignored",
                         Setup().faulty(kReportSignals).ignoringAll(),
                         kLines,
                         {"ignored:" + signalList() + "\nhandled:\nblocked:\n"},
                         kSucceeded},
                    Case{"all_blocked",
                         Setup().faulty(kReportSignals).blockingAll(),
                         kLines,
                         {"ignored:\nhandled:\nblocked:" + signalList() + "\n"},
                         kSucceeded}),
    caseName);

}  // namespace
