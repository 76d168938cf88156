#pragma once
// JSON files the program writes and reads (the model lists, the container
// registry).
//
// Layout as written: 4-space indentation, every array element and object
// member on a line of its own ("name": value), empty arrays and objects as
// "[]" and "{}", characters outside ASCII as they are in UTF-8, the slash
// unescaped, no line break after the last line, LF written as the system's
// native line end.
#include <nlohmann/json.hpp>
#include <string>

#include "app/platform/system_name.h"

namespace orindel {

std::string json_file_text(const nlohmann::ordered_json& value,
                           SystemName system = current_system());

// Writes the layout above, replacing the file in one step (files::write_file_atomically, atomic_file.h).
void write_json_file(const std::string& path, const nlohmann::ordered_json& value);

// The JSON value of a file, members in the file's order. Throws
// std::runtime_error (std::system_error when it cannot be read) when the file
// cannot be read, is not valid UTF-8, starts with a byte-order mark or is not
// one valid JSON value.
nlohmann::ordered_json read_json_file(const std::string& path);

}  // namespace orindel
