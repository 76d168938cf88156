#pragma once
// Compact JSON text: UTF-8 with non-ASCII written as it is. Text that is not
// valid UTF-8 is replaced (U+FFFD) rather than failing.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orindel {

std::string dump_json(const nlohmann::json& value);
std::string dump_json(const nlohmann::ordered_json& value);

// The inside of a JSON string holding `text` (no quotes), exactly as
// dump_json writes it, appended to `out` without building a JSON value: for
// answers that carry whole files. json_escaped_size() is its length.
void append_json_escaped(std::string& out, std::string_view text);
std::size_t json_escaped_size(std::string_view text);

// Where the run of bytes from `from` that a JSON string holds as they are
// (anything but a quote, a backslash or a byte below 0x20) ends.
std::size_t json_plain_run_end(std::string_view text, std::size_t from);

}  // namespace orindel
