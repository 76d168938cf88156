#pragma once
// How the process's heap gives memory back to the system. Requests of the
// fix merge carry whole files in bodies of up to hundreds of megabytes, and
// the allocator would keep what they freed in the arenas of the worker
// threads that ran them: an idle program would hold gigabytes.
#include <cstddef>

namespace orindel {

// Called once at start: large blocks are always mapped on their own (and so
// unmapped the moment they are freed) instead of the allocator raising that
// limit to the largest block ever freed and keeping such blocks in arenas.
void return_large_blocks_at_once();

// Called after a request that moved at least LARGE_REQUEST_BYTES: hands the
// free pages of every arena back to the system.
void release_free_memory();

// Asks that the whole 2 MiB pages inside a block of at least LARGE_BLOCK_BYTES
// be backed by huge pages once written. Whole files of the fix merge are
// written into fresh blocks on every request, and a fault for every 4 KiB of
// them cost more than the merge's own work. A huge page is taken only where
// the block is first written, so room reserved for a length that never
// arrives still costs nothing.
void prefer_huge_pages(const void* block, std::size_t size);

inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{4} * 1024 * 1024;

inline constexpr std::size_t LARGE_REQUEST_BYTES = std::size_t{8} * 1024 * 1024;

}  // namespace orindel
