/*
 * Writes and reads the program's JSON files: writing lays a value out with 4-space indentation and
 * native line ends, then replaces the file atomically; reading checks the bytes for valid UTF-8
 * and a byte-order mark first and reports every parse failure as std::runtime_error.
 */
#include "app/platform/json_file.h"

#include <stdexcept>

#include "app/platform/atomic_file.h"
#include "app/platform/files.h"
#include "app/platform/text.h"

namespace orindel {

std::string json_file_text(const nlohmann::ordered_json& value, SystemName system) {
    // Strings that are not valid UTF-8 are written with U+FFFD in place of the bad bytes instead
    // of throwing.
    return text::to_native_line_ends(
        value.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace), system);
}

void write_json_file(const std::string& path, const nlohmann::ordered_json& value) {
    files::write_file_atomically(path, json_file_text(value));
}

nlohmann::ordered_json read_json_file(const std::string& path) {
    std::string bytes = files::read_file_bytes(path);
    if (auto error = text::find_utf8_error(bytes)) throw std::runtime_error(text::describe_utf8_error(*error));
    // The JSON parser would skip a byte-order mark; a file that has one is not
    // taken as JSON.
    if (bytes.starts_with("\xEF\xBB\xBF")) throw std::runtime_error("Unexpected UTF-8 BOM");
    try {
        return nlohmann::ordered_json::parse(bytes);
    } catch (const nlohmann::ordered_json::parse_error& failure) {
        throw std::runtime_error(failure.what());
    }
}

}  // namespace orindel
