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

std::string content_version(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string version = std::to_string(bytes.size()) + "-";
    const std::uint64_t hash = fnv1a_64(bytes);
    for (int shift = 60; shift >= 0; shift -= 4) version.push_back(hex[(hash >> shift) & 15]);
    return version;
}

}  // namespace orindel
