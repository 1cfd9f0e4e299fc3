// Code whose machine code shows each compile-time hardening flag, where
// word-list's own small frames show none: tools/check elf disassembles it.
// Built with word-list's own compile flags, and only on request.
#include <array>
#include <cstdarg>
#include <cstdio>

void keep(void* pointer);

// Only -fstack-protector-strong gives a canary to a frame whose one local,
// an int, has its address escape.
void escapingInt() {
    int local = 0;
    keep(&local);
}

// -fstack-clash-protection probes a frame larger than a page, page by page.
void largeFrame() {
    constexpr std::size_t kLargerThanAPage = 65536;
    std::array<char, kLargerThanAPage> bytes{};
    keep(bytes.data());
}

// Only _FORTIFY_SOURCE at level 2 turns this vprintf into __vfprintf_chk
// (__vprintf_chk at -Os), with GCC and with Clang alike: it takes no
// variable arguments of its own, which glibc's headers fortify for GCC only.
void printsList(const char* format, std::va_list list) {
    std::vprintf(format, list);
}
