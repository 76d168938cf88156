#pragma once
// A short name for one version of a file's bytes: what the editor was given
// is compared with what lies on disk before a save replaces it, so a change
// made meanwhile by another program is never overwritten unasked. Made from
// the bytes, not the modification time, so a file rewritten with the same
// contents (a checkout that changed nothing, a formatter with nothing to do)
// still counts as the same version.
#include <cstdint>
#include <string>
#include <string_view>

namespace orindel {

// FNV-1a, 64 bits: quick, and plenty to tell versions of one file apart
// (nothing here defends against a crafted collision).
std::uint64_t fnv1a_64(std::string_view bytes);

// `value` as 16 lower-case hex digits.
std::string hex_digits(std::uint64_t value);

// "{size}-{16 hex digits}".
std::string content_version(std::string_view bytes);

}  // namespace orindel
