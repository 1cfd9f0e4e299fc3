/*
 * Hands nodes out as untyped pointers that text, next and destroy cast back unchecked, so what
 * they are given must point to a live Word.
 */
#include "shape_program.h"

#include "main.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file.

namespace shape_program {

int run() {
    return wordListMain();
}

const std::string& text(const void* node) {
    return static_cast<const Word*>(node)->text;
}

const void* next(const void* node) {
    return static_cast<const Word*>(node)->next;
}

std::size_t nodeSize() {
    return sizeof(Word);
}

std::size_t nodeAlignment() {
    return alignof(Word);
}

const void* build(void* storage, const std::string& text) {
    return new (storage) Word(text);
}

// Runs the destructor alone: build constructs in the caller's storage, which remains the caller's.
void destroy(const void* node) {
    static_cast<const Word*>(node)->~Word();
}

}  // namespace shape_program
