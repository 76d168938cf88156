#include "app/services/export/notebook_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/platform/error_log.h"
#include "app/platform/os_error.h"
#include "app/platform/system_error_code.h"
#include "app/platform/text.h"
#include "app/services/source_files/suffix_lists.h"
#include "app/services/source_files/walk.h"

namespace orindel {

namespace {

void log_skipped(std::string_view path, const std::string& error) {
    error_log().debug("NotebookLM 出力スキップ (" + std::string(path) + "): " + error);
}

// Reads the file into the front of `buffer` (which only ever grows, so it is
// not cleared for every file) and answers its bytes, or nothing after logging
// why the file is left out (a file above the size limit without a word).
std::optional<std::string_view> read_exported_file(const SourceFile& file, std::string& buffer) {
    OpenedSourceFile opened = open_source_file(std::string(file.path), EXPORT_FILE_SIZE_LIMIT);
    if (opened.failure != OpenedSourceFile::Failure::None) {
        if (opened.failure != OpenedSourceFile::Failure::TooLarge) log_skipped(file.path, opened.error);
        return std::nullopt;
    }
    std::optional<std::string_view> bytes;
    std::size_t filled = 0;
    while (true) {
        if (filled == buffer.size()) buffer.resize(std::max<std::size_t>(buffer.size() * 2, 65536));
        std::error_code error;
        std::int64_t got = read_some(opened.file, buffer.data() + filled, buffer.size() - filled, error);
        if (got < 0) {
            log_skipped(file.path, describe_os_error(error_number_of(error), file.path));
            break;
        }
        if (got == 0) {
            bytes = std::string_view(buffer.data(), filled);
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Writes the file's text as the program reads text: invalid UTF-8 replaced
// and every line end an LF. Most files need neither and go out as they are.
void write_content(const NotebookSink& out, std::string_view bytes) {
    if (text::is_ascii(bytes) || text::is_valid_utf8(bytes)) {
        if (std::memchr(bytes.data(), '\r', bytes.size())) out(text::normalize_line_ends(bytes));
        else out(bytes);
        return;
    }
    out(text::normalize_line_ends(text::decode_utf8_replacing(bytes)));
}

}  // namespace

void write_notebook_text(const std::string& folder, std::string_view folder_name, std::string_view local_time,
                         const std::string& tool_folder_name, const NotebookSink& out) {
    std::string piece = "# プロジェクトソースコード (NotebookLM 解析用)\n";
    piece.append("\n- 対象ディレクトリ: ").append(folder_name).append("\n");
    piece.append("\n- 出力日時: ").append(local_time).append("\n\n");
    out(piece);
    std::string buffer;
    SourceWalkRules rules{EXPORT_EXTENSIONS, EXPORT_SKIPPED_FOLDERS, tool_folder_name};
    walk_source_files(folder, rules, [&](const SourceFile& file) {
        std::optional<std::string_view> bytes = read_exported_file(file, buffer);
        if (!bytes) return true;
        piece.assign("\n## File: ").append(file.relative).append("\n```").append(fence_tag(file.name)).append("\n");
        out(piece);
        write_content(out, *bytes);
        out("\n```\n");
        return true;
    });
}

std::string last_path_component(SystemName system, std::string_view path) {
    std::size_t cut = system == SystemName::Windows ? path.find_last_of("/\\") : path.rfind('/');
    if (system == SystemName::Windows && cut == std::string_view::npos && path.size() >= 2 && path[1] == ':')
        cut = 1;  // "C:name" is "name" on drive C:
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string notebook_file_name(std::string_view folder_name) {
    return "NotebookLM_Source_" + std::string(folder_name) + ".md";
}

std::string_view fence_tag(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : file_name.substr(dot + 1);
}

}  // namespace orindel
