#include "app/services/fix/code_fix.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include "app/platform/text.h"
#include "app/services/fix/comment_lines.h"
#include "app/services/fix/line_matcher.h"

namespace orindel {

namespace {

using Lines = std::span<const std::string_view>;

enum class FixMode { Safe, Auto, Other };

FixMode fix_mode_from(std::string_view name) {
    if (name == "safe") return FixMode::Safe;
    if (name == "auto") return FixMode::Auto;
    return FixMode::Other;
}

// A text's lines and their normalised forms: most forms are parts of the
// lines themselves (trimmed lines whose inner gaps are single spaces); the
// rest are written to one buffer.
class ComparedText {
public:
    explicit ComparedText(std::string_view text) { text::split_collapsed_lines(text, lines_, normalized_, buffer_); }
    ComparedText(const ComparedText&) = delete;
    ComparedText& operator=(const ComparedText&) = delete;

    Lines lines() const { return lines_; }
    Lines normalized() const { return normalized_; }

private:
    std::vector<std::string_view> lines_;
    std::vector<std::string_view> normalized_;
    std::string buffer_;
};

// Appends the lines of a block that differs, by the rules of the mode.
class Merger {
public:
    Merger(FixMode mode, CommentStyle style, std::size_t most_lines) : mode_(mode), style_(std::move(style)) {
        out_.reserve(most_lines);
    }

    void differing(BlockKind kind, Lines original, Lines ai) {
        // A note that the AI left something out: its lines are not code, and
        // the original stretch is what it stands for.
        if (std::any_of(ai.begin(), ai.end(), holds_omission_marker)) return append(original);
        if (kind == BlockKind::Insert || mode_ == FixMode::Other) return append(ai);
        // "safe" and "auto", for a delete or a replace.
        const auto is_comment = [&](std::string_view line) { return is_comment_or_empty(line, style_); };
        if (kind == BlockKind::Delete && mode_ == FixMode::Auto) {
            if (original.size() >= 3 || std::any_of(original.begin(), original.end(), is_comment)) append(original);
            return;
        }
        std::copy_if(original.begin(), original.end(), std::back_inserter(out_), is_comment);
        append(ai);  // nothing for a delete
    }

    void append(Lines lines) { out_.insert(out_.end(), lines.begin(), lines.end()); }

    std::vector<std::string_view> take_lines() { return std::move(out_); }

private:
    FixMode mode_;
    CommentStyle style_;
    std::vector<std::string_view> out_;
};

}  // namespace

std::string normalize_line(std::string_view line) {
    std::string normalized;
    text::append_collapsed_white_space(normalized, line);
    return normalized;
}

bool holds_omission_marker(std::string_view line) {
    for (std::string_view marker : {"中略", "...", "omitted", "省略"})
        if (line.find(marker) != std::string_view::npos) return true;
    return false;
}

std::vector<std::string_view> fix_code_lines(std::string_view original_code, std::string_view ai_code,
                                             std::string_view fix_mode, std::string_view filepath,
                                             SystemName system) {
    const ComparedText original(original_code), ai(ai_code);
    const Lines all_original = original.lines(), all_ai = ai.lines();
    // Each block gives at most its lines of both texts.
    Merger merger(fix_mode_from(fix_mode), comment_style(file_extension(system, filepath)),
                  all_original.size() + all_ai.size());

    LineMatcher matcher(original.normalized(), ai.normalized());
    for (const LineBlock& block : matcher.blocks()) {
        Lines o = all_original.subspan(block.a_start, block.a_end - block.a_start);
        Lines n = all_ai.subspan(block.b_start, block.b_end - block.b_start);
        // Matching lines keep the original's own white space.
        if (block.kind == BlockKind::Equal)
            merger.append(o);
        else
            merger.differing(block.kind, o, n);
    }
    return merger.take_lines();
}

std::string process_code_fix(std::string_view original_code, std::string_view ai_code,
                             std::string_view fix_mode, std::string_view filepath, SystemName system) {
    const std::vector<std::string_view> lines = fix_code_lines(original_code, ai_code, fix_mode, filepath, system);
    std::size_t size = 0;
    for (std::string_view line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text.push_back('\n');
        text.append(lines[k]);
    }
    return text;
}

}  // namespace orindel
