#pragma once

#include <cstdint>

namespace testing_support {

// How many times operator new has been called in this program so far. A program that links the
// quillory_heap_allocations library has its global operator new replaced by a counting one; take
// the difference of two reads to count what a stretch of code allocates.
uint64_t HeapAllocations();

} // namespace testing_support
