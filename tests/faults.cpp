// Replaces the global allocation functions and, linked with --wrap=close,
// close, in a test build of the program.
//
// With FAIL_NEW_FROM=k in the environment, the k-th call of operator new and
// every later one fail as under real exhaustion: the new-handler runs, and
// with none installed std::bad_alloc is thrown; a handler that keeps
// returning ends the run with abort after 1000 returns, not a hang.
//
// With FAIL_MALLOC_ABOVE=n, every malloc of more than n bytes fails, the C
// library's own included, as when the heap cannot grow by that much: in a
// static link through --wrap=malloc (WORD_LIST_WRAP_MALLOC), in a dynamic
// one by interposing malloc (WORD_LIST_INTERPOSE_MALLOC). Under
// AddressSanitizer, whose own malloc must stay, the build does neither and
// the variable does nothing.
//
// With FAIL_CLOSE_STDOUT=e, closing standard output closes it and then fails
// with errno e, as a file that reports a lost write only when it is closed.
//
// With LOCALE_FROM_ENVIRONMENT=1, the program's locale is taken from the
// environment before main, as the program itself never does, so that a
// test can show the environment would change its messages.
//
// With none of them, nothing fails and the number of operator new calls is
// written to standard error at exit, which shows that this replacement is
// the one in use. With REPORT_SIGNALS=1, what is written instead is which
// catchable signals (catchable_signals.h) are ignored, which have a handler
// and which are blocked at exit, as
// "ignored: 1 2 ...\nhandled: ...\nblocked: ...\n", so that a test sees
// every signal's action and the mask as the program leaves them.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "catchable_signals.h"

namespace {

unsigned long calls = 0;

unsigned long fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    constexpr int kDecimal = 10;
    return value == nullptr ? 0UL : std::strtoul(value, nullptr, kDecimal);
}

unsigned long failFrom() {
    static const unsigned long from = fromEnvironment("FAIL_NEW_FROM");
    return from;
}

// Read on every call, without a guard variable: the C library allocates
// before any of this file's initialisation has run.
unsigned long mallocLimit() {
    return fromEnvironment("FAIL_MALLOC_ABOVE");
}

int closeError() {
    static const auto error = static_cast<int>(fromEnvironment("FAIL_CLOSE_STDOUT"));
    return error;
}

void reportSignals() {
    sigset_t blocked{};
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string ignoredList = "ignored:";
    std::string handledList = "handled:";
    std::string blockedList = "blocked:";
    for (const int sig : catchableSignals(WORD_LIST_EMULATED)) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) != 0) {
            ignoredList += " ?" + std::to_string(sig);
        } else if (action.sa_handler == SIG_IGN) {
            ignoredList += " " + std::to_string(sig);
        } else if (action.sa_handler != SIG_DFL) {
            handledList += " " + std::to_string(sig);
        }
        if (sigismember(&blocked, sig) == 1) {
            blockedList += " " + std::to_string(sig);
        }
    }
    std::fputs((ignoredList + "\n" + handledList + "\n" + blockedList + "\n").c_str(), stderr);
}

const bool localeTaken =
    fromEnvironment("LOCALE_FROM_ENVIRONMENT") != 0 && std::setlocale(LC_ALL, "") != nullptr;

struct CallReport {
    CallReport() = default;
    CallReport(const CallReport&) = delete;
    CallReport& operator=(const CallReport&) = delete;
    CallReport(CallReport&&) = delete;
    CallReport& operator=(CallReport&&) = delete;
    ~CallReport() {
        if (fromEnvironment("REPORT_SIGNALS") != 0) {
            reportSignals();
        } else if (failFrom() == 0 && mallocLimit() == 0 && closeError() == 0 && !localeTaken) {
            std::fprintf(stderr, "operator new calls: %lu\n", calls);
        }
    }
} callReport;

}  // namespace

void* operator new(std::size_t size) {
    ++calls;
    const bool exhausted = failFrom() != 0 && calls >= failFrom();
    // A new-handler that returns is taken to have made memory available, and
    // the allocation is tried again, forever if it keeps failing. A handler
    // that returns though nothing was freed would hang the test until its
    // timeout, so after that many returns the run stops at once instead.
    constexpr int kHandlerReturns = 1000;
    for (int returns = 0;; ++returns) {
        if (!exhausted) {
            if (void* memory = std::malloc(size == 0 ? 1 : size)) {
                return memory;
            }
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        if (returns == kHandlerReturns) {
            std::fputs(
                "faults.cpp: the new-handler returned 1000 times, and memory is still exhausted\n",
                stderr);
            std::abort();
        }
        handler();
    }
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

// The names of the C library's and the linker's --wrap option.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
namespace {

// Unused where malloc is left alone.
[[maybe_unused]] bool mallocFails(std::size_t size) {
    const unsigned long limit = mallocLimit();
    if (limit == 0 || size <= limit) {
        return false;
    }
    errno = ENOMEM;
    return true;
}

}  // namespace

#if defined(WORD_LIST_WRAP_MALLOC)
extern "C" void* __real_malloc(std::size_t size);

extern "C" void* __wrap_malloc(std::size_t size) {
    return mallocFails(size) ? nullptr : __real_malloc(size);
}
#elif defined(WORD_LIST_INTERPOSE_MALLOC)
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
    return mallocFails(size) ? nullptr : __libc_malloc(size);
}
#endif

extern "C" int __real_close(int fd);

extern "C" int __wrap_close(int fd) {
    const int result = __real_close(fd);
    if (fd != STDOUT_FILENO || closeError() == 0) {
        return result;
    }
    errno = closeError();
    return -1;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
