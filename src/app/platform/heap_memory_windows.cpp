#include "app/platform/heap_memory.h"

#include <malloc.h>

namespace orindel {

// The Windows heap serves large blocks with their own mapping and returns
// them to the system when they are freed; there is no limit to fix.
void return_large_blocks_at_once() {}

void release_free_memory() { _heapmin(); }

// Huge pages need a privilege a desktop user does not hold; plain pages serve.
void prefer_huge_pages(const void*, std::size_t) {}

}  // namespace orindel
