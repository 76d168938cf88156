#include "app/services/search/line_search.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/platform/os_error.h"
#include "app/platform/system_error_code.h"

namespace orindel {

namespace {

constexpr std::size_t PIECE_SIZE = 256 * 1024;
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The longest stretch of `needle` without U+FFFD, which may stand for invalid
// bytes that the raw text holds instead.
std::string_view longest_part_without_replacement(std::string_view needle) {
    std::string_view best;
    while (true) {
        std::size_t cut = needle.find(REPLACEMENT);
        std::string_view part = needle.substr(0, cut);
        if (part.size() > best.size()) best = part;
        if (cut == std::string_view::npos) return best;
        needle.remove_prefix(cut + REPLACEMENT.size());
    }
}

// Number of bytes equal to `byte`, eight at a time. A byte of x is zero
// exactly where the text holds `byte`; the sum below sets the high bit of
// every byte of x that is not zero. The flags are summed per byte lane and
// the lanes added up before any lane can overflow.
std::size_t count_byte(const char* p, std::size_t n, char byte) {
    const std::uint64_t pattern = ONES * static_cast<unsigned char>(byte);
    std::size_t count = 0;
    while (n >= 8) {
        std::uint64_t lanes = 0;
        for (int round = 0; round < 255 && n >= 8; ++round, p += 8, n -= 8) {
            std::uint64_t x = load_word(p) ^ pattern;
            std::uint64_t nonzero = ((x & ~HIGH_BITS) + ~HIGH_BITS) | x;
            lanes += (~nonzero & HIGH_BITS) >> 7;
        }
        lanes = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
        count += static_cast<std::size_t>((lanes * 0x0001000100010001ull) >> 48);
    }
    for (; n > 0; ++p, --n) count += *p == byte;
    return count;
}

// Line ends in [p, p + n): LF, and CR not followed by LF. A range never
// splits a CR LF pair.
std::size_t count_line_ends(const char* p, std::size_t n, bool has_cr) {
    if (!has_cr) return count_byte(p, n, '\n');
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') ++count;
        else if (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')) ++count;
    }
    return count;
}

// Where the line that holds `at` starts; `from` is a line start at or before it.
std::size_t line_start(const char* data, std::size_t from, std::size_t at, bool has_cr) {
    // string_view's rfind: memrchr is a GNU extension.
    std::size_t start = from;
    std::size_t lf = std::string_view(data + from, at - from).rfind('\n');
    if (lf != std::string_view::npos) start = from + lf + 1;
    if (has_cr) {
        std::size_t cr = std::string_view(data + start, at - start).rfind('\r');
        if (cr != std::string_view::npos) start += cr + 1;
    }
    return start;
}

// Where the line that holds `at` ends (its first line-end byte, or `size`).
std::size_t line_end(const char* data, std::size_t at, std::size_t size, bool has_cr) {
    std::size_t end = size;
    if (const void* lf = std::memchr(data + at, '\n', size - at)) end = static_cast<const char*>(lf) - data;
    if (has_cr) {
        if (const void* cr = std::memchr(data + at, '\r', end - at)) end = static_cast<const char*>(cr) - data;
    }
    return end;
}

// The end of the complete lines among the `filled` bytes read so far. A CR
// in the last byte is held back: an LF may follow in the next piece.
std::size_t complete_lines_end(const char* data, std::size_t filled) {
    if (filled == 0) return 0;
    if (data[filled - 1] == '\n') return filled;
    for (std::size_t i = filled - 1; i > 0; --i)
        if (data[i - 1] == '\n' || data[i - 1] == '\r') return i;
    return 0;
}

std::size_t first_non_ascii(std::string_view text, std::size_t from) {
    const char* p = text.data() + from;
    const char* end = text.data() + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t high = load_word(p) & HIGH_BITS;
        if (high) return static_cast<std::size_t>(p - text.data()) + std::countr_zero(high) / 8;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return static_cast<std::size_t>(p - text.data());
    return std::string_view::npos;
}

}  // namespace

LineSearch::LineSearch(const text::KeywordMatcher& matcher) : matcher_(matcher) {
    const std::string& needle = matcher.needle();
    std::string_view anchor;
    bool fold = false;
    if (!matcher.ignore_case()) {
        anchor = longest_part_without_replacement(needle);
    } else if (matcher.needle_is_ascii()) {
        anchor = needle;
        fold = true;
    } else {
        anchor = text::longest_case_stable_run(needle);
    }
    if (!anchor.empty()) anchor_.emplace(anchor, fold);
    prefilter_ = anchor_ ? Prefilter::Anchor
                 : matcher.ignore_case() && !matcher.needle_is_ascii() ? Prefilter::NonAsciiLines
                                                                        : Prefilter::EveryLine;
    // Lines end at CR and LF, so a keyword that holds one is in no line.
    never_matches_ = needle.find_first_of("\r\n") != std::string::npos;
}

void LineSearch::scan(const FileHandle& file, std::string_view path, std::size_t size, const Found& found) {
    if (never_matches_) return;
    std::size_t carry = 0;         // an unfinished line kept at the front of the buffer
    std::size_t lines_before = 0;  // line ends before the buffer's first byte
    std::size_t total = 0;
    bool at_end = false;
    while (!at_end) {
        if (buffer_.size() < carry + PIECE_SIZE) buffer_.resize(carry + PIECE_SIZE);
        std::error_code error;
        std::int64_t got = read_some(file, buffer_.data() + carry, PIECE_SIZE, error);
        if (got < 0) throw OsError(error_number_of(error), path);
        total += static_cast<std::size_t>(got);
        // A short read that reaches the size is the end of a regular file.
        at_end = got == 0 || (static_cast<std::size_t>(got) < PIECE_SIZE && total >= size);
        std::size_t filled = carry + static_cast<std::size_t>(got);
        std::size_t complete = at_end ? filled : complete_lines_end(buffer_.data(), filled);
        if (complete > 0 && !search_piece({buffer_.data(), complete}, at_end, lines_before, found)) return;
        carry = filled - complete;
        std::memmove(buffer_.data(), buffer_.data() + complete, carry);
    }
}

std::size_t LineSearch::next_candidate(Prefilter mode, std::string_view piece, std::size_t from) {
    switch (mode) {
        case Prefilter::EveryLine: return from;
        case Prefilter::NonAsciiLines: return first_non_ascii(piece, from);
        case Prefilter::Anchor: break;
    }
    return anchor_->find(from);
}

bool LineSearch::search_piece(std::string_view piece, bool last, std::size_t& lines_before, const Found& found) {
    const char* data = piece.data();
    const std::size_t size = piece.size();
    const bool has_cr = std::memchr(data, '\r', size) != nullptr;
    Prefilter mode = prefilter_;
    if (mode == Prefilter::Anchor) {
        anchor_->start(piece);
        if (matcher_.ignore_case() && matcher_.needle_is_ascii() && text::has_non_ascii_lowering_to_ascii(piece))
            mode = Prefilter::EveryLine;
    }
    std::size_t lines = lines_before;
    std::size_t counted = 0;  // line ends before this offset are in `lines`
    std::size_t from = 0;     // always a line start
    while (from < size) {
        std::size_t hit = next_candidate(mode, piece, from);
        if (hit == std::string_view::npos) break;
        std::size_t start = line_start(data, from, hit, has_cr);
        std::size_t end = line_end(data, hit, size, has_cr);
        lines += count_line_ends(data + counted, start - counted, has_cr);
        counted = start;
        if (!test_line({data + start, end - start}, lines + 1, found)) return false;
        from = end + 1;
        if (from < size && data[end] == '\r' && data[from] == '\n') ++from;
    }
    if (!last) lines_before = lines + count_line_ends(data + counted, size - counted, has_cr);
    return true;
}

bool LineSearch::test_line(std::string_view raw, std::size_t number, const Found& found) {
    std::string_view line = raw;
    if (!text::is_ascii(raw) && !text::is_valid_utf8(raw)) {
        decoded_ = text::decode_utf8_replacing(raw);
        line = decoded_;
    }
    line = text::trim(line);
    if (!matcher_.matches(line)) return true;
    return found(number, line);
}

}  // namespace orindel
