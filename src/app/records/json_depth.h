#pragma once
// How deep a JSON text nests, found without building it: values are later
// copied and printed by recursive code (the 422 answer copies the received
// value), so a body that nests past a sane depth is refused before it is
// read into a tree.
#include <cstddef>
#include <string_view>

namespace orindel {

// The deepest nesting of arrays and objects in `json`, counting only
// brackets outside strings; the text need not be well-formed. Stops counting
// once `limit` is passed.
size_t json_nesting_depth(std::string_view json, size_t limit);

// Request bodies nest at most this deep.
inline constexpr size_t MAX_JSON_DEPTH = 256;

}  // namespace orindel
