#pragma once
// Line-sequence matching by the Ratcliff/Obershelp method (gestalt pattern
// matching): find the longest run of matching lines, then do the same on the
// stretches before and after it, until no run is left. Lines match when their
// texts are equal byte for byte; callers pass the texts already in the form
// they want compared.
//
// Two refinements fix the result exactly:
// - Popular lines. With 200 or more lines in `b`, a text occurring in `b`
//   more than (size of b / 100 + 1) times is popular: no search run may hold
//   it, though extending a found run over matching neighbours may take it in.
//   Blank lines and lone braces would otherwise be candidates everywhere.
// - Tie-break. Among runs of the same length the one starting earliest in
//   `a` wins, then the one starting earliest in `b`.
//
// The search walks `a` from the start of the range and, for each line, the
// positions in `b` where its text occurs (an index built once), carrying the
// length of the run that ends at each position from one line to the next; a
// run is replaced only by a strictly longer one, which gives the tie-break.
// A run grows only where the line before matched one position earlier, so
// each line walks the shorter of its own positions and its predecessor's:
// a frequent line after a rare one costs as little as the rare one. Runs of
// one line are not recorded. Since runs cannot cross a line that is outside
// the index (absent from `b` or popular), a stretch of indexed lines no
// longer than the best run so far is passed over whole: it cannot hold a run
// that wins. Ordinary code therefore costs little more than linear time; the
// worst case (many texts repeated just below the popular limit, one after
// another) grows with the product of the two sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

namespace orindel {

// `size` lines matching from position `a` in the first sequence and `b` in
// the second.
struct MatchingBlock {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t size = 0;
    bool operator==(const MatchingBlock&) const = default;
};

enum class BlockKind { Equal, Replace, Delete, Insert };

// Lines [a_start, a_end) of the first sequence and [b_start, b_end) of the
// second: equal (matching pairwise), replace, delete (b range empty) or
// insert (a range empty).
struct LineBlock {
    BlockKind kind = BlockKind::Equal;
    std::size_t a_start = 0;
    std::size_t a_end = 0;
    std::size_t b_start = 0;
    std::size_t b_end = 0;
    bool operator==(const LineBlock&) const = default;
};

class LineMatcher {
public:
    // The texts must outlive the matcher.
    LineMatcher(std::span<const std::string_view> a, std::span<const std::string_view> b);

    // The longest run within a[alo, ahi) and b[blo, bhi), extended over
    // matching neighbours; {alo, blo, 0} when there is none.
    MatchingBlock longest_block(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi);

    // Every matching block in order, adjacent ones joined, ending with the
    // empty block {size of a, size of b, 0}.
    std::vector<MatchingBlock> matching_blocks();

    // Blocks that cover both sequences from start to end.
    std::vector<LineBlock> blocks();

    bool is_popular(std::size_t b_position) const { return popular_[b_ids_[b_position]]; }

private:
    // Line positions and ids. Texts are far below 2^32 lines (the service
    // takes bodies of at most 512 MiB), and half-size entries keep the
    // tables small for files of 100,000 lines and more.
    using Position = std::uint32_t;

    // Length of the run ending at a position of `b`, valid for the row whose
    // serial number is `row`.
    struct RunEnd {
        std::uint32_t row;
        std::uint32_t length;
    };
    struct FreeDeleter {
        void operator()(void* memory) const { std::free(memory); }
    };

    bool matches(std::size_t i, std::size_t j) const { return a_ids_[i] == b_ids_[j]; }
    // Whether a line of `a` with this id is searched: its text is in `b` and
    // not popular.
    bool in_index(std::uint32_t id) const { return id != NO_ID && !popular_[id]; }
    // Whether line i of `a` and the line before it are both in the index, so
    // that i lies inside a stretch rather than starting one.
    bool continues_stretch(std::size_t i) const { return i > 0 && in_index(a_ids_[i]) && in_index(a_ids_[i - 1]); }
    // The positions in `b` of the id's text within [blo, bhi).
    std::pair<const Position*, const Position*> positions_within(std::uint32_t id, std::size_t blo,
                                                                 std::size_t bhi) const;

    // Each distinct text of `b` has an id; a line of `a` whose text is not in
    // `b` has NO_ID.
    static constexpr std::uint32_t NO_ID = UINT32_MAX;
    std::vector<std::uint32_t> a_ids_;
    std::vector<std::uint32_t> b_ids_;
    std::vector<std::uint8_t> popular_;  // by id
    // Positions in `b` of the id's text, ascending (empty for popular texts):
    // index_positions_[index_start_[id] .. index_start_[id + 1]).
    std::vector<Position> index_start_;
    std::vector<Position> index_positions_;
    // For each line of `a`: the end of the stretch of consecutive lines in the
    // index that holds it (the line itself when it is not in the index).
    std::vector<Position> stretch_ends_;
    // For a line that starts a stretch or is outside the index: the next
    // line that starts a longer stretch (size of a when there is none). The
    // search jumps along these past stretches too short to win, which would
    // otherwise be stepped through one by one on every range of the
    // recursion (text with a blank line or a brace every few lines is made
    // of little else).
    std::vector<Position> next_longer_;

    // Run lengths of the previous and the current row of the search, chosen by
    // the parity of the row's serial number, at [parity][b position + 1].
    // Serials only grow (until all are cleared before they would overflow),
    // so entries left by an earlier search never count as the previous row.
    // Zeroed by calloc, so that only the pages the search touches are mapped.
    std::unique_ptr<RunEnd[], FreeDeleter> run_ends_[2];
    std::uint32_t next_row_ = 2;
};

}  // namespace orindel
