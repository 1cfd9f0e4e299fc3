// The signals whose actions and blocking the tests check the program leaves
// as it found them: every one a process can catch, ignore and block, which
// is all but SIGKILL and SIGSTOP, the real-time ones included where the
// program runs natively. qemu-user keeps some real-time signals for itself,
// so under it only the standard ones are checked.
#pragma once

#include <csignal>
#include <vector>

inline std::vector<int> catchableSignals(bool emulated) {
    constexpr int kLastStandard = 31;
    std::vector<int> signals;
    for (int sig = 1; sig <= kLastStandard; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            signals.push_back(sig);
        }
    }
    for (int sig = SIGRTMIN; !emulated && sig <= SIGRTMAX; ++sig) {
        signals.push_back(sig);
    }
    return signals;
}
