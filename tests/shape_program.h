// The program's source, compiled in a file of its own (shape_program.cpp)
// with its entry point renamed, and seen from the tests through these
// functions alone, so that a change to the program recompiles that small
// file and not the tests.
#pragma once

#include <cstddef>
#include <string>

namespace shape_program {

// Runs the program's main.
int run();

// A node's text and its link to the next node.
const std::string& text(const void* node);
const void* next(const void* node);

// The size and alignment of a node; a node built in storage of that size,
// from text as the program passes it; and that node destroyed.
std::size_t nodeSize();
std::size_t nodeAlignment();
const void* build(void* storage, const std::string& text);
void destroy(const void* node);

}  // namespace shape_program
