/*
 * Reads a JSON object with a cursor, member by member, and requires every value to be a string.
 * Wanted names get their decoded string stored at that name's index, and other members are
 * skipped. Any other shape, a bad separator or trailing text returns nullopt, and the caller falls
 * back to the tree reader.
 */
#include "app/records/object_members.h"

#include <algorithm>
#include <string>

#include "app/platform/json_cursor.h"
#include "app/platform/text.h"

namespace orindel {

using nlohmann::json;

std::optional<std::vector<json>> read_object_members(std::string_view json_text,
                                                     std::span<const std::string_view> wanted) {
    // Checked once for the whole text: the strings' bytes are then taken as
    // they are. (A byte-order mark is valid UTF-8 but no JSON; the general
    // reader decides about it.)
    if (json_text.starts_with("\xEF\xBB\xBF") || !text::is_valid_utf8(json_text)) return std::nullopt;
    // Every slot starts discarded so an absent member reads as missing. A later member of the same
    // name overwrites the earlier one.
    std::vector<json> values(wanted.size(), json(json::value_t::discarded));
    JsonCursor in(json_text);
    std::string name;
    in.skip_blanks();
    if (!in.take('{')) return std::nullopt;
    in.skip_blanks();
    if (!in.take('}')) {
        for (;;) {
            if (!in.take('"') || !in.read_string(name)) return std::nullopt;
            in.skip_blanks();
            if (!in.take(':')) return std::nullopt;
            in.skip_blanks();
            // A value that is not a string, such as a number or a nested object, is left to the
            // general reader.
            if (!in.take('"')) return std::nullopt;
            auto found = std::find(wanted.begin(), wanted.end(), name);
            if (found == wanted.end()) {
                if (!in.skip_string()) return std::nullopt;
            } else {
                std::string value;
                if (!in.read_string(value)) return std::nullopt;
                values[static_cast<std::size_t>(found - wanted.begin())] = json(std::move(value));
            }
            in.skip_blanks();
            if (in.take('}')) break;
            if (!in.take(',')) return std::nullopt;
            in.skip_blanks();
        }
    }
    in.skip_blanks();
    // Text after the closing brace rejects the whole body.
    if (!in.at_end()) return std::nullopt;
    return values;
}

}  // namespace orindel
