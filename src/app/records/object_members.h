#pragma once
// The top-level members of a JSON object that a record asks for, read in one
// pass without building a tree of the document. Request bodies of the fix
// merge carry whole files, and the general reader (a tree holding a copy of
// every text, then another copy into the record) cost more than the merge.
//
// Only the common shape is read here: an object whose members all hold
// strings, in valid UTF-8, without a byte-order mark. Every other text gives
// nothing, and the caller reads the body with the general reader, which
// describes any problem. What this reader accepts the general one accepts
// too, with the same values: the strictest reading of JSON's grammar, and
// the last of several members of one name counts.
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orindel {

// For each name of `wanted`, in the same order: the string of the last member
// of that name, or a discarded value when the object has no such member.
std::optional<std::vector<nlohmann::json>> read_object_members(std::string_view json_text,
                                                               std::span<const std::string_view> wanted);

}  // namespace orindel
