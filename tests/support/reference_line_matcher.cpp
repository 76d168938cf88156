/*
 * Finds the blocks of equal lines shared by two line sequences by brute force. longest() tries
 * every pair of start positions within a stretch and grows the best run outward; collect() stores
 * it and recurses on the stretches to its left and right. The caller sorts the blocks by position,
 * joins those that touch and adds a zero-size block at (a.size(), b.size()).
 */
#include "support/reference_line_matcher.h"

#include <algorithm>
#include <map>

namespace orindel::test {

namespace {

struct Reference {
    std::span<const std::string_view> a, b;
    // Filled only when b has at least 200 lines: a line is popular when it occurs more than
    // b.size()/100 + 1 times, so with 300 lines it takes 5 occurrences.
    std::vector<bool> popular;  // by position in b
    std::vector<MatchingBlock> found;

    MatchingBlock longest(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) const {
        MatchingBlock best{alo, blo, 0};
        for (std::size_t i = alo; i < ahi; ++i)
            for (std::size_t j = blo; j < bhi; ++j) {
                std::size_t k = 0;
                while (i + k < ahi && j + k < bhi && !popular[j + k] && a[i + k] == b[j + k]) ++k;
                // Strict > keeps the earliest i, then the earliest j, among runs of equal length.
                if (k > best.size) best = {i, j, k};
            }
        // The outward growth, unlike the search above, does not check popular, so a run may take
        // in popular lines at either end.
        while (best.a > alo && best.b > blo && a[best.a - 1] == b[best.b - 1]) {
            --best.a;
            --best.b;
            ++best.size;
        }
        while (best.a + best.size < ahi && best.b + best.size < bhi && a[best.a + best.size] == b[best.b + best.size])
            ++best.size;
        return best;
    }

    void collect(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        MatchingBlock m = longest(alo, ahi, blo, bhi);
        if (m.size == 0) return;
        found.push_back(m);
        // Recurses only where both sides of a stretch are non-empty.
        if (alo < m.a && blo < m.b) collect(alo, m.a, blo, m.b);
        if (m.a + m.size < ahi && m.b + m.size < bhi) collect(m.a + m.size, ahi, m.b + m.size, bhi);
    }
};

}  // namespace

std::vector<MatchingBlock> reference_matching_blocks(std::span<const std::string_view> a,
                                                     std::span<const std::string_view> b) {
    Reference r{a, b, std::vector<bool>(b.size(), false), {}};
    if (b.size() >= 200) {
        std::map<std::string_view, std::size_t> counts;
        for (std::string_view line : b) ++counts[line];
        for (std::size_t j = 0; j < b.size(); ++j) r.popular[j] = counts[b[j]] > b.size() / 100 + 1;
    }
    r.collect(0, a.size(), 0, b.size());
    // Blocks from the left stretch lie before the match in both a and b, so sorting by a also
    // orders them by b.
    std::sort(r.found.begin(), r.found.end(), [](auto& x, auto& y) { return x.a < y.a; });
    std::vector<MatchingBlock> blocks;
    for (const MatchingBlock& m : r.found) {
        MatchingBlock* last = blocks.empty() ? nullptr : &blocks.back();
        // Blocks that touch in both sequences, such as {0,0,2} and {2,2,3}, become one block
        // {0,0,5}.
        if (last && last->a + last->size == m.a && last->b + last->size == m.b) last->size += m.size;
        else blocks.push_back(m);
    }
    // Closing block of size zero at the ends of both sequences.
    blocks.push_back({a.size(), b.size(), 0});
    return blocks;
}

}  // namespace orindel::test
