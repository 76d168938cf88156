#pragma once
// Bytes from the system's cryptographic random source (for secrets such as
// the access token).
#include <cstddef>

namespace orindel {

// Fills `size` bytes at `bytes`; throws std::runtime_error when the system
// has no random source to give.
void fill_random_bytes(unsigned char* bytes, std::size_t size);

}  // namespace orindel
