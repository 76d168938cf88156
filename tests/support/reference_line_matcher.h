#pragma once
// A second, deliberately plain implementation of the line comparison, for
// checking LineMatcher: the longest run is found by trying every pair of
// start positions, and the stretches are handled by recursion. Quadratic or
// worse; only for small inputs in tests and the fuzzer.
#include <span>
#include <string_view>
#include <vector>

#include "app/services/fix/line_matcher.h"

namespace orindel::test {

// What LineMatcher::matching_blocks() must give for the same sequences.
std::vector<MatchingBlock> reference_matching_blocks(std::span<const std::string_view> a,
                                                     std::span<const std::string_view> b);

}  // namespace orindel::test
