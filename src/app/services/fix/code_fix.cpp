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

// The normalised forms of a text's lines, held in one buffer.
class NormalizedLines {
public:
    explicit NormalizedLines(Lines lines) {
        // Normalising never lengthens a line, so with this capacity the
        // buffer is never moved and views into it stay valid.
        std::size_t size = 0;
        for (std::string_view line : lines) size += line.size();
        buffer_.reserve(size);
        views_.reserve(lines.size());
        for (std::string_view line : lines) {
            const std::size_t start = buffer_.size();
            text::append_collapsed_white_space(buffer_, line);
            views_.push_back(std::string_view(buffer_).substr(start));
        }
    }
    NormalizedLines(const NormalizedLines&) = delete;
    NormalizedLines& operator=(const NormalizedLines&) = delete;

    Lines views() const { return views_; }

private:
    std::string buffer_;
    std::vector<std::string_view> views_;
};

// Appends the lines of a block that differs, by the rules of the mode.
class Merger {
public:
    Merger(FixMode mode, CommentStyle style) : mode_(mode), style_(std::move(style)) {}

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

    std::string joined() const {
        std::size_t size = 0;
        for (std::string_view line : out_) size += line.size() + 1;
        std::string text;
        text.reserve(size);
        for (std::size_t k = 0; k < out_.size(); ++k) {
            if (k > 0) text.push_back('\n');
            text.append(out_[k]);
        }
        return text;
    }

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

std::string process_code_fix(std::string_view original_code, std::string_view ai_code,
                             std::string_view fix_mode, std::string_view filepath, SystemName system) {
    const std::vector<std::string_view> original = text::split_lines(original_code);
    const std::vector<std::string_view> ai = text::split_lines(ai_code);
    const NormalizedLines a(original), b(ai);
    Merger merger(fix_mode_from(fix_mode), comment_style(file_extension(system, filepath)));

    LineMatcher matcher(a.views(), b.views());
    const Lines all_original(original), all_ai(ai);
    for (const LineBlock& block : matcher.blocks()) {
        Lines o = all_original.subspan(block.a_start, block.a_end - block.a_start);
        Lines n = all_ai.subspan(block.b_start, block.b_end - block.b_start);
        // Matching lines keep the original's own white space.
        if (block.kind == BlockKind::Equal)
            merger.append(o);
        else
            merger.differing(block.kind, o, n);
    }
    return merger.joined();
}

}  // namespace orindel
