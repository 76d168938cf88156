/*
 * Builds a content version from the byte count, a dash and the 64-bit FNV-1a hash written in hex.
 */
#include "app/platform/content_version.h"

namespace orindel {

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex_digits(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Sixteen shifts, from 60 down to 0, each pick four bits, so 255 gives "00000000000000ff".
    for (int shift = 60; shift >= 0; shift -= 4) text.push_back(digits[(value >> shift) & 15]);
    return text;
}

std::string content_version(std::string_view bytes) {
    return std::to_string(bytes.size()) + "-" + hex_digits(fnv1a_64(bytes));
}

}  // namespace orindel
