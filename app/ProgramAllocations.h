#pragma once

#include <cstdint>

namespace quillory {

// How many times the quillory program's operator new has run so far (see ProgramAllocations.cpp).
uint64_t ProgramAllocations();

} // namespace quillory
