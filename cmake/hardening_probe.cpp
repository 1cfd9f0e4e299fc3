// Code whose machine code shows each compile-time hardening flag, where
// word-list's own small frames show none: tools/check elf disassembles it.
// Built with word-list's own compile flags, and only on request.
#include <array>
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

// Only _FORTIFY_SOURCE at level 2 turns this printf into __printf_chk.
void printsInt(int value) {
    std::printf("%d", value);
}
