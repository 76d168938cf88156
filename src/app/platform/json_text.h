#pragma once
// Compact JSON text: UTF-8 with non-ASCII written as it is. Text that is not
// valid UTF-8 is replaced (U+FFFD) rather than failing.
#include <nlohmann/json.hpp>
#include <string>

namespace orindel {

std::string dump_json(const nlohmann::json& value);
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace orindel
