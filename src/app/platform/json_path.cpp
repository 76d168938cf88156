#include "app/platform/json_path.h"

#include "app/platform/json_cursor.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

enum class Found { Refused, Nothing, Text };

// Reads the value at the cursor and follows `path` into it; the text found is
// left in `text`. Recursion goes only as deep as the path; everything off the
// path is stepped over by the cursor.
Found follow(JsonCursor& in, std::span<const JsonStep> path, std::string& text, std::string& name) {
    in.skip_blanks();
    if (path.empty()) {
        if (in.take('"')) return in.read_string(text) ? Found::Text : Found::Refused;
        return in.skip_value() ? Found::Nothing : Found::Refused;
    }
    const JsonStep& step = path.front();
    if (step.kind == JsonStep::Kind::Member && in.take('{')) {
        Found found = Found::Nothing;
        in.skip_blanks();
        if (in.take('}')) return found;
        for (;;) {
            if (!in.take('"') || !in.read_string(name)) return Found::Refused;
            in.skip_blanks();
            if (!in.take(':')) return Found::Refused;
            if (name == step.name) {
                found = follow(in, path.subspan(1), text, name);  // a later member of this name replaces it
                if (found == Found::Refused) return found;
            } else if (!in.skip_value()) {
                return Found::Refused;
            }
            in.skip_blanks();
            if (in.take('}')) return found;
            if (!in.take(',')) return Found::Refused;
            in.skip_blanks();
        }
    }
    if (step.kind == JsonStep::Kind::FirstElement && in.take('[')) {
        in.skip_blanks();
        if (in.take(']')) return Found::Nothing;
        Found found = follow(in, path.subspan(1), text, name);
        if (found == Found::Refused) return found;
        for (;;) {
            in.skip_blanks();
            if (in.take(']')) return found;
            if (!in.take(',') || !in.skip_value()) return Found::Refused;
        }
    }
    return in.skip_value() ? Found::Nothing : Found::Refused;
}

}  // namespace

std::optional<std::string> json_text_at(std::string_view json_text, std::span<const JsonStep> path) {
    // Checked once for the whole text: the strings' bytes are then taken as
    // they are. The general reader steps over a leading byte-order mark.
    if (!text::is_valid_utf8(json_text)) return std::nullopt;
    if (json_text.starts_with("\xEF\xBB\xBF")) json_text.remove_prefix(3);
    JsonCursor in(json_text);
    std::string text, name;
    if (follow(in, path, text, name) != Found::Text) return std::nullopt;
    in.skip_blanks();
    if (!in.at_end()) return std::nullopt;
    return text;
}

}  // namespace orindel
