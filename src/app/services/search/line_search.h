#pragma once
// Finds the lines of one file that hold a keyword, reading the file in bounded
// pieces (never whole).
//
// Lines are taken as the text module reads text: invalid UTF-8 replaced by
// U+FFFD, and LF, CR LF and a lone CR each ending a line. Lines are numbered
// from 1, trimmed of white space at both ends, and then tested with the
// KeywordMatcher.
//
// This is the hot path of the search page, so most lines are never looked at
// one by one. Each piece is searched as a whole for an anchor, a run of bytes
// that every matching line must hold (anchor_finder.h):
//   - letter case respected: the keyword itself (it may only differ from the
//     raw bytes where they were invalid, so runs of U+FFFD are left out);
//   - ASCII keyword, case ignored: the lowered keyword with A-Z and a-z taken
//     as equal (exact unless the piece holds one of the two non-ASCII letters
//     that lower into ASCII; such a piece is tested line by line);
//   - other keywords, case ignored: the longest run of case-stable characters
//     of the lowered keyword, which stand in a line exactly as in its lower()
//     form; without one, every line holding non-ASCII bytes is tested.
// Only the lines around the anchor's hits are decoded, trimmed and tested.
// Line ends are counted only up to a hit, and up to a piece's end when another
// piece follows.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/file_handle.h"

#include "app/platform/text.h"
#include "app/services/search/anchor_finder.h"

namespace orindel {

class LineSearch {
public:
    // `found(line number, trimmed line text)` answers false to stop reading.
    using Found = std::function<bool(std::size_t, std::string_view)>;

    // `matcher` must outlive the search.
    explicit LineSearch(const text::KeywordMatcher& matcher);

    // Reads `fd` to its end (or until `found` stops it). `size` is the file's
    // size from fstat, which saves the last read of most files. Throws OsError
    // naming `path` when a read fails; the lines found before stay reported.
    void scan(const FileHandle& file, std::string_view path, std::size_t size, const Found& found);

private:
    enum class Prefilter { Anchor, NonAsciiLines, EveryLine };

    bool search_piece(std::string_view piece, bool last, std::size_t& lines_before, const Found& found);
    std::size_t next_candidate(Prefilter mode, std::string_view piece, std::size_t from);
    bool test_line(std::string_view raw, std::size_t number, const Found& found);

    const text::KeywordMatcher& matcher_;
    Prefilter prefilter_;
    std::optional<AnchorFinder> anchor_;
    bool never_matches_ = false;
    std::vector<char> buffer_;
    std::string decoded_;
};

}  // namespace orindel
