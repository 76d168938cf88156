/*
 * Builds the uniform thrown errors and the whole-file reading and folder creation of the file
 * layer. Reads open the file, reserve space from the size seen at opening, then read from byte 0
 * to the end. Strict text reading adds a UTF-8 check and line-end normalization on top of the raw
 * bytes.
 */
#include "app/platform/files.h"

#include <filesystem>
#include <system_error>

#include "app/platform/path_text.h"
#include "app/platform/text.h"

namespace orindel::files {

void throw_file_error(const std::error_code& error, std::string_view action, const std::string& path) {
    // std::system_error appends ": " and the system's reason, giving "cannot read '/x/a.txt': ..."
    // in what().
    throw std::system_error(error, std::string(action) + " '" + path + "'");
}

void throw_file_error(int error, std::string_view action, const std::string& path) {
    throw_file_error(std::error_code(error, std::generic_category()), action, path);
}

std::string read_file_bytes(const std::string& path) {
    OpenedFile file = open_for_reading(path);
    std::string bytes;
    // The size is only a hint for reserving; read_all reads to the real end even if the file has
    // changed since it was opened.
    if (file.size > 0) bytes.reserve(static_cast<size_t>(file.size));
    if (std::error_code error = read_all(file.handle, bytes)) throw_file_error(error, "cannot read", path);
    return bytes;
}

std::string read_text_strictly(const std::string& path) {
    std::string bytes = read_file_bytes(path);
    // This throws std::runtime_error, not system_error, so the message carries the decoder's
    // description and no path.
    if (auto invalid = text::find_utf8_error(bytes)) throw std::runtime_error(text::describe_utf8_error(*invalid));
    return text::normalize_line_ends(bytes);
}

void create_folders(const std::string& path) {
    std::error_code error;
    // With the error_code overload, a folder already there is no error, and failures are thrown
    // with the path.
    std::filesystem::create_directories(path_from_text(path), error);
    if (error) throw std::system_error(error, "cannot create the folder '" + path + "'");
}

}  // namespace orindel::files
