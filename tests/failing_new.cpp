// Replaces the global allocation functions in a test build of the program.
//
// With FAIL_NEW_FROM=k in the environment, the k-th call of operator new and
// every later one fail as under real exhaustion: the new-handler runs, and
// with none installed std::bad_alloc is thrown. Without it, nothing fails and
// the number of calls is written to standard error at exit, which shows that
// this replacement is the one in use.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

unsigned long calls = 0;

unsigned long failFrom() {
    static const unsigned long from = [] {
        const char* value = std::getenv("FAIL_NEW_FROM");
        constexpr int kDecimal = 10;
        return value == nullptr ? 0UL : std::strtoul(value, nullptr, kDecimal);
    }();
    return from;
}

struct CallReport {
    CallReport() = default;
    CallReport(const CallReport&) = delete;
    CallReport& operator=(const CallReport&) = delete;
    CallReport(CallReport&&) = delete;
    CallReport& operator=(CallReport&&) = delete;
    ~CallReport() {
        if (failFrom() == 0) {
            std::fprintf(stderr, "operator new calls: %lu\n", calls);
        }
    }
} callReport;

}  // namespace

void* operator new(std::size_t size) {
    ++calls;
    const bool exhausted = failFrom() != 0 && calls >= failFrom();
    for (;;) {
        if (!exhausted) {
            if (void* memory = std::malloc(size == 0 ? 1 : size)) {
                return memory;
            }
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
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
