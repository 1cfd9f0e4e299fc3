/*
 * Serves operator new from malloc and, between start and stop, appends each block's address to a
 * shared list, where it stays even if the block is freed meanwhile.
 */
#include "recording_new.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

bool recording = false;
std::vector<void*> recorded;

}  // namespace

namespace recording_new {

void start() {
    recorded.clear();
    recording = true;
}

std::vector<void*> stop() {
    recording = false;
    return std::exchange(recorded, {});
}

}  // namespace recording_new

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would pass for exhaustion below, so an empty request asks
    // for one byte.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (recording) {
        recording = false;  // the vector's own growth is not recorded
        recorded.push_back(memory);
        recording = true;
    }
    return memory;
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
