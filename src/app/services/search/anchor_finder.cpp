/*
 * Finds a needle in a haystack by scanning with memchr for the needle's rarest byte and comparing
 * the whole needle only around each hit. The constructor stores the needle, lower-cased when
 * folding ASCII case, and picks that byte by BYTE_FREQUENCY. start sets the haystack, find returns
 * the next match from an offset, and equal_at does the full check. A cached hit is reused while it
 * is not behind the probe, so offsets passed to find should not decrease until start is called
 * again.
 */
#include "app/services/search/anchor_finder.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr std::size_t UNKNOWN = static_cast<std::size_t>(-1);

// Occurrences per million bytes in a sample of source files (C headers,
// Python, JavaScript, JSON, HTML, Markdown). Bytes above 0x7F are set by hand
// for text with Japanese comments: continuation bytes are the most common,
// then the lead byte of kana and common kanji.
constexpr std::array<std::uint32_t, 256> BYTE_FREQUENCY = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1270, 24029, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    196702, 100, 15911, 2789, 68, 118, 272, 4923, 7019, 7015, 5369, 264, 10017, 3713, 9357, 7383,
    3400, 2921, 1942, 1234, 939, 1247, 849, 563, 805, 1066, 7797, 1549, 4220, 3884, 4380, 79,
    254, 6107, 1706, 5367, 3251, 7321, 2831, 2394, 1031, 6186, 281, 986, 5070, 2959, 5262, 4722,
    4710, 288, 5732, 8676, 7174, 2039, 1658, 811, 1264, 797, 169, 1260, 1053, 1258, 50, 20336,
    1286, 38342, 6943, 23065, 21377, 74038, 13017, 11170, 14256, 37331, 1435, 4620, 23516, 14608, 37060, 38605,
    19728, 1826, 35487, 42007, 50579, 17888, 4867, 3644, 3608, 7103, 922, 2221, 240, 2217, 69, 0,
    3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
    3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
    3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
    3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
    1, 1, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
    500, 500, 500, 1500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
    500, 500, 500, 500, 500, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

AnchorFinder::AnchorFinder(std::string_view bytes, bool fold_ascii_case) : bytes_(bytes), fold_(fold_ascii_case) {
    if (fold_)
        for (char& c : bytes_) c = text::ascii_lower(c);
    // When folding, a lower-case letter costs what both its cases cost, since the haystack may
    // hold either.
    auto cost = [&](char c) {
        std::uint32_t frequency = BYTE_FREQUENCY[static_cast<unsigned char>(c)];
        if (fold_ && is_lower_letter(c)) frequency += BYTE_FREQUENCY[static_cast<unsigned char>(c - ('a' - 'A'))];
        return frequency;
    };
    for (std::size_t i = 1; i < bytes_.size(); ++i)
        if (cost(bytes_[i]) < cost(bytes_[rare_index_])) rare_index_ = i;
    rare_[0] = bytes_[rare_index_];
    // A lower-case rare byte is searched for in both cases, because the haystack itself is never
    // lower-cased.
    if (fold_ && is_lower_letter(rare_[0])) {
        rare_[1] = static_cast<char>(rare_[0] - ('a' - 'A'));
        rare_variants_ = 2;
    }
}

void AnchorFinder::start(std::string_view haystack) {
    haystack_ = haystack;
    next_[0] = next_[1] = UNKNOWN;
}

std::size_t AnchorFinder::find(std::size_t from) {
    const char* data = haystack_.data();
    const std::size_t size = haystack_.size();
    // The rare byte sits rare_index_ bytes into any match, so a hit before from + rare_index_
    // cannot begin a match at or after from.
    std::size_t probe = from + rare_index_;
    while (probe < size) {
        std::size_t hit = size;
        for (int k = 0; k < rare_variants_; ++k) {
            // For example, with cached hits at 40 for the lower-case variant and 90 for the
            // upper-case one, a probe of 41 runs memchr again for the first and reuses 90.
            if (next_[k] == UNKNOWN || next_[k] < probe) {
                const void* found = std::memchr(data + probe, rare_[k], size - probe);
                // When there is no occurrence, size is stored, so later probes reuse it and run
                // memchr no more for this variant.
                next_[k] = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
            }
            if (next_[k] < hit) hit = next_[k];
        }
        if (hit == size) break;
        // hit is at least probe, and probe is at least rare_index_, so start cannot underflow.
        std::size_t start = hit - rare_index_;
        if (start + bytes_.size() <= size && equal_at(start)) return start;
        probe = hit + 1;
    }
    return std::string_view::npos;
}

bool AnchorFinder::equal_at(std::size_t offset) const {
    const char* at = haystack_.data() + offset;
    // Only the haystack side is lowered here, since the needle was lowered once in the
    // constructor.
    if (!fold_) return std::memcmp(at, bytes_.data(), bytes_.size()) == 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i)
        if (text::ascii_lower(at[i]) != bytes_[i]) return false;
    return true;
}

}  // namespace orindel
