#pragma once
// Finds a run of bytes (the anchor) in a buffer, optionally taking A-Z and
// a-z as equal. The search stops only where the anchor's least common byte
// stands (memchr, which the C library runs many bytes at a time; both letter
// cases when folding) and compares the whole anchor there. How common a byte
// is comes from a table of byte frequencies in source code.
#include <cstddef>
#include <string>
#include <string_view>

namespace orindel {

class AnchorFinder {
public:
    // `bytes` must not be empty; with `fold_ascii_case` it is taken lowered.
    AnchorFinder(std::string_view bytes, bool fold_ascii_case);

    // Starts on a new buffer; then find() with `from` never decreasing.
    void start(std::string_view haystack);

    // The first offset at or after `from` where the anchor starts, or npos.
    std::size_t find(std::size_t from);

private:
    bool equal_at(std::size_t offset) const;

    std::string bytes_;
    bool fold_;
    std::size_t rare_index_ = 0;
    char rare_[2] = {};
    int rare_variants_ = 1;
    std::string_view haystack_;
    std::size_t next_[2] = {};  // next occurrence of each variant; UNKNOWN before the first look
};

}  // namespace orindel
