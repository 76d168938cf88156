#include "app/services/fix/line_matcher.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <new>
#include <stdexcept>

namespace orindel {

namespace {

// From this many lines of `b` on, frequent texts become popular.
constexpr std::size_t POPULAR_FROM_LINES = 200;

struct Range {
    std::size_t alo, ahi, blo, bhi;
};

}  // namespace

LineMatcher::LineMatcher(std::span<const std::string_view> a, std::span<const std::string_view> b)
    : a_ids_(a.size()), b_ids_(b.size()) {
    if (a.size() >= UINT32_MAX || b.size() >= UINT32_MAX) throw std::length_error("too many lines to compare");

    // Ids by open addressing in one table: a slot holds the id of a text of
    // `b`, whose text is found again through the id's first position.
    const std::size_t mask = std::bit_ceil(std::max<std::size_t>(b.size() * 2, 16)) - 1;
    std::vector<std::uint32_t> slots(mask + 1, NO_ID);
    std::vector<Position> first_position;
    std::vector<Position> counts;
    auto slot_of = [&](std::string_view text) -> std::uint32_t& {
        std::size_t k = std::hash<std::string_view>{}(text) & mask;
        while (slots[k] != NO_ID && b[first_position[slots[k]]] != text) k = (k + 1) & mask;
        return slots[k];
    };
    for (std::size_t j = 0; j < b.size(); ++j) {
        std::uint32_t& slot = slot_of(b[j]);
        if (slot == NO_ID) {
            slot = static_cast<std::uint32_t>(counts.size());
            first_position.push_back(static_cast<Position>(j));
            counts.push_back(0);
        }
        b_ids_[j] = slot;
        ++counts[slot];
    }
    for (std::size_t i = 0; i < a.size(); ++i) a_ids_[i] = slot_of(a[i]);

    popular_.assign(counts.size(), 0);
    if (b.size() >= POPULAR_FROM_LINES) {
        const std::size_t limit = b.size() / 100 + 1;
        for (std::size_t id = 0; id < counts.size(); ++id) popular_[id] = counts[id] > limit;
    }

    // Positions by id (a counting sort): each id's share of the table is
    // filled through index_start_, which then stands one id too far and is
    // moved back.
    index_start_.assign(counts.size() + 1, 0);
    for (std::size_t id = 0; id < counts.size(); ++id)
        index_start_[id + 1] = index_start_[id] + (popular_[id] ? 0 : counts[id]);
    index_positions_.resize(index_start_.back());
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!popular_[b_ids_[j]]) index_positions_[index_start_[b_ids_[j]]++] = static_cast<Position>(j);
    for (std::size_t id = counts.size(); id > 0; --id) index_start_[id] = index_start_[id - 1];
    index_start_[0] = 0;

    stretch_ends_.resize(a.size());
    for (std::size_t i = a.size(), end = a.size(); i-- > 0;) {
        if (!in_index(a_ids_[i])) end = i;
        stretch_ends_[i] = static_cast<Position>(end);
    }
    // For each stretch start and each line outside the index (length 0),
    // the next stretch start that is strictly longer, found from the end
    // with a stack of ever longer stretches.
    next_longer_.resize(a.size());
    std::vector<Position> longer;
    const auto stretch_length = [&](std::size_t i) { return stretch_ends_[i] - i; };
    for (std::size_t i = a.size(); i-- > 0;) {
        if (continues_stretch(i)) continue;
        while (!longer.empty() && stretch_length(longer.back()) <= stretch_length(i)) longer.pop_back();
        next_longer_[i] = longer.empty() ? static_cast<Position>(a.size()) : longer.back();
        longer.push_back(static_cast<Position>(i));
    }

    for (auto& rows : run_ends_) {
        rows.reset(static_cast<RunEnd*>(std::calloc(b.size() + 1, sizeof(RunEnd))));
        if (!rows) throw std::bad_alloc();
    }
}

std::pair<const LineMatcher::Position*, const LineMatcher::Position*> LineMatcher::positions_within(
    std::uint32_t id, std::size_t blo, std::size_t bhi) const {
    const Position* begin = index_positions_.data() + index_start_[id];
    const Position* end = index_positions_.data() + index_start_[id + 1];
    begin = std::lower_bound(begin, end, blo);
    return {begin, std::lower_bound(begin, end, bhi)};
}

MatchingBlock LineMatcher::longest_block(std::size_t alo, std::size_t ahi, std::size_t blo,
                                         std::size_t bhi) {
    MatchingBlock best{alo, blo, 0};
    // Row i of this search has the serial first_row + (i - alo); the serial
    // before first_row belongs to no row, so the first row sees no runs.
    if (ahi - alo + 1 > UINT32_MAX - next_row_) {
        for (auto& rows : run_ends_) std::fill(rows.get(), rows.get() + b_ids_.size() + 1, RunEnd{0, 0});
        next_row_ = 2;
    }
    const std::uint32_t first_row = next_row_;
    next_row_ += static_cast<std::uint32_t>(ahi - alo + 1);
    for (std::size_t i = alo; i < ahi;) {
        // Runs lie within stretches of lines that are in the index, so a
        // stretch no longer than the best run holds no longer one (an equally
        // long one would start later in `a` and lose the tie).
        const std::size_t stretch_end = std::min<std::size_t>(stretch_ends_[i], ahi);
        if (stretch_end <= i + best.size) {
            // Inside a stretch only at the range's start: go to its end.
            if (i == alo && continues_stretch(i)) {
                i = stretch_end;
                continue;
            }
            // Every stretch before the next longer one is no longer than
            // this one, so none of them can win either.
            std::size_t next = next_longer_[i];
            while (next < ahi && stretch_ends_[next] - next <= best.size) next = next_longer_[next];
            i = next;
            continue;
        }
        for (; i < stretch_end; ++i) {
            const std::uint32_t row = first_row + static_cast<std::uint32_t>(i - alo);
            const auto [begin, end] = positions_within(a_ids_[i], blo, bhi);
            if (begin == end) continue;
            // Any match is a run; better ones are found below.
            if (best.size == 0) best = {i, *begin, 1};
            // The line before is in this stretch (and so was searched) unless
            // the stretch starts here.
            if (i == alo || !continues_stretch(i)) continue;
            const RunEnd* previous = run_ends_[(row - 1) & 1].get();
            RunEnd* current = run_ends_[row & 1].get();
            // Runs of one line are not recorded: a run that ended at (i - 1,
            // j - 1) and has no entry is one line long.
            const auto extend = [&](std::size_t j) {
                const std::uint32_t length = (previous[j].row == row - 1 ? previous[j].length : 1) + 1;
                current[j + 1] = {row, length};
                if (length > best.size) best = {i + 1 - length, j + 1 - length, length};
            };
            // Runs grow where the line before matched at j - 1 and this one
            // at j: walk the shorter of the two lists of positions, both in
            // ascending order, so that frequent lines cost only as much as
            // their neighbours' matches.
            const auto [before_begin, before_end] = positions_within(a_ids_[i - 1], blo, bhi);
            if (end - begin <= before_end - before_begin) {
                for (const Position* it = begin; it != end; ++it)
                    if (*it > blo && b_ids_[*it - 1] == a_ids_[i - 1]) extend(*it);
            } else {
                for (const Position* it = before_begin; it != before_end; ++it)
                    if (*it + 1 < bhi && b_ids_[*it + 1] == a_ids_[i]) extend(*it + 1);
            }
        }
    }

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
    std::sort(found.begin(), found.end(), [](const MatchingBlock& x, const MatchingBlock& y) { return x.a < y.a; });

    std::vector<MatchingBlock> joined;
    for (const MatchingBlock& m : found) {
        if (!joined.empty() && joined.back().a + joined.back().size == m.a &&
            joined.back().b + joined.back().size == m.b)
            joined.back().size += m.size;
        else
            joined.push_back(m);
    }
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
