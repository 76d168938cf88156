/*
 * Compares two line sequences and lists the stretches that are equal, replaced, deleted or
 * inserted. The constructor gives every distinct text of b an id, gives each line of a the same id
 * or NO_ID, and builds sorted b positions per id that is not popular. longest_block finds the
 * longest equal run in a window, matching_blocks splits around each run until none is left, and
 * blocks turns the runs into steps. longest_block writes members, so calls on one matcher must not
 * overlap.
 */
#include "app/services/line_matcher.h"

#include <algorithm>
#include <unordered_map>

namespace orindel {

namespace {

// From this many lines of `b` on, frequent texts become popular.
constexpr std::size_t POPULAR_FROM_LINES = 200;

struct Range {
    std::size_t alo, ahi, blo, bhi;
};

}  // namespace

LineMatcher::LineMatcher(std::span<const std::string_view> a, std::span<const std::string_view> b)
    : a_ids_(a.size(), NO_ID), b_ids_(b.size()) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(b.size());
    std::vector<std::size_t> counts;
    for (std::size_t j = 0; j < b.size(); ++j) {
        auto [found, added] = ids.try_emplace(b[j], static_cast<std::uint32_t>(counts.size()));
        if (added) counts.push_back(0);
        b_ids_[j] = found->second;
        ++counts[found->second];
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto found = ids.find(a[i]);
        if (found != ids.end()) a_ids_[i] = found->second;
    }

    popular_.assign(counts.size(), false);
    if (b.size() >= POPULAR_FROM_LINES) {
        // For example, with 1000 lines of b the limit is 11, so a text that occurs 12 or more
        // times is popular and gets no position list. Below 200 lines nothing is popular.
        std::size_t limit = b.size() / 100 + 1;
        for (std::size_t id = 0; id < counts.size(); ++id) popular_[id] = counts[id] > limit;
    }

    index_start_.assign(counts.size() + 1, 0);
    for (std::size_t id = 0; id < counts.size(); ++id)
        index_start_[id + 1] = index_start_[id] + (popular_[id] ? 0 : counts[id]);
    index_positions_.resize(index_start_.back());
    std::vector<std::size_t> fill(index_start_.begin(), index_start_.end() - 1);
    // Filling in b order leaves each slice ascending, which the lower_bound in longest_block
    // needs.
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!popular_[b_ids_[j]]) index_positions_[fill[b_ids_[j]]++] = j;

    // Two tables of b.size() + 1 entries, used alternately by odd and even rows, so entry j + 1
    // can hold a run that ends at b position j.
    run_ends_[0].resize(b.size() + 1);
    run_ends_[1].resize(b.size() + 1);
}

MatchingBlock LineMatcher::longest_block(std::size_t alo, std::size_t ahi, std::size_t blo,
                                         std::size_t bhi) {
    MatchingBlock best{alo, blo, 0};
    // Row i of this search has the serial first_row + (i - alo); the serial
    // before first_row belongs to no row, so the first row sees no runs.
    const std::uint64_t first_row = next_row_;
    // Each call reserves ahi - alo + 1 serials, so entries left by earlier calls carry older rows
    // and fail the row - 1 test without any clearing.
    next_row_ += (ahi - alo) + 1;
    for (std::size_t i = alo; i < ahi; ++i) {
        const std::uint32_t id = a_ids_[i];
        if (id == NO_ID) continue;
        const std::uint64_t row = first_row + (i - alo);
        const std::vector<RunEnd>& previous = run_ends_[(row - 1) & 1];
        std::vector<RunEnd>& current = run_ends_[row & 1];
        auto begin = index_positions_.begin() + static_cast<std::ptrdiff_t>(index_start_[id]);
        auto end = index_positions_.begin() + static_cast<std::ptrdiff_t>(index_start_[id + 1]);
        for (auto it = std::lower_bound(begin, end, blo); it != end && *it < bhi; ++it) {
            const std::size_t j = *it;
            // run_ends_[..][j] holds the run that ended at b position j - 1.
            const RunEnd& before = previous[j];
            // For example, if a[i - 1] matched b[j - 1] in a run of length 2 on the previous row,
            // this match makes it 3. Otherwise it starts at 1.
            const std::size_t length = (before.row == row - 1 ? before.length : 0) + 1;
            current[j + 1] = {row, length};
            if (length > best.size) best = {i + 1 - length, j + 1 - length, length};
        }
    }

    // Popular lines have no position lists, so the run is widened over neighbouring lines that
    // still match, first backwards and then forwards, within the window.
    while (best.a > alo && best.b > blo && matches(best.a - 1, best.b - 1)) {
        --best.a;
        --best.b;
        ++best.size;
    }
    while (best.a + best.size < ahi && best.b + best.size < bhi && matches(best.a + best.size, best.b + best.size))
        ++best.size;
    return best;
}

std::vector<MatchingBlock> LineMatcher::matching_blocks() {
    const std::size_t la = a_ids_.size(), lb = b_ids_.size();
    std::vector<MatchingBlock> found;
    std::vector<Range> pending{{0, la, 0, lb}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        const MatchingBlock m = longest_block(r.alo, r.ahi, r.blo, r.bhi);
        if (m.size == 0) continue;
        found.push_back(m);
        if (r.alo < m.a && r.blo < m.b) pending.push_back({r.alo, m.a, r.blo, m.b});
        if (m.a + m.size < r.ahi && m.b + m.size < r.bhi)
            pending.push_back({m.a + m.size, r.ahi, m.b + m.size, r.bhi});
    }
    // The stack yields blocks out of order. Sorting by a also orders b, since each split keeps the
    // left window before the block and the right window after it in both sequences.
    std::sort(found.begin(), found.end(), [](const MatchingBlock& x, const MatchingBlock& y) { return x.a < y.a; });

    std::vector<MatchingBlock> joined;
    for (const MatchingBlock& m : found) {
        if (!joined.empty() && joined.back().a + joined.back().size == m.a &&
            joined.back().b + joined.back().size == m.b)
            joined.back().size += m.size;
        else
            joined.push_back(m);
    }
    // A zero-size block at (la, lb) closes the list, so blocks() still emits the gap after the
    // last real block.
    joined.push_back({la, lb, 0});
    return joined;
}

std::vector<LineBlock> LineMatcher::blocks() {
    std::vector<LineBlock> result;
    std::size_t i = 0, j = 0;
    for (const MatchingBlock& m : matching_blocks()) {
        if (i < m.a && j < m.b)
            result.push_back({BlockKind::Replace, i, m.a, j, m.b});
        else if (i < m.a)
            result.push_back({BlockKind::Delete, i, m.a, j, j});
        else if (j < m.b)
            result.push_back({BlockKind::Insert, i, i, j, m.b});
        if (m.size > 0) result.push_back({BlockKind::Equal, m.a, m.a + m.size, m.b, m.b + m.size});
        i = m.a + m.size;
        j = m.b + m.size;
    }
    return result;
}

}  // namespace orindel
