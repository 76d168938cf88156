/*
 * Builds a review prompt's code text from a single directory level. Each entry is kept only if it
 * is a regular file, following links, and its lower-cased name ends with a search suffix; each
 * kept file adds one unit in listing order. Files that fail to read are skipped.
 */
#include "app/services/ai/folder_code.h"

#include <algorithm>
#include <filesystem>

#include "app/platform/files.h"
#include "app/platform/text.h"
#include "app/services/source_files/suffix_lists.h"
#include "app/platform/path_text.h"

namespace orindel {

namespace fs = std::filesystem;

namespace {

bool is_source_file_name(const std::string& name) {
    // Only the name is lower-cased, so "Main.CPP" matches a ".cpp" entry, but only if the list
    // entry itself is written in lower case.
    const std::string lowered = text::lower(name);
    return std::any_of(SEARCH_EXTENSIONS.begin(), SEARCH_EXTENSIONS.end(),
                       [&](std::string_view suffix) { return lowered.ends_with(suffix); });
}

}  // namespace

std::string code_unit(std::string_view file_name, std::string_view text) {
    std::string unit = "/* === File: ";
    unit.append(file_name).append(" === */\n").append(text).append("\n\n");
    return unit;
}

std::string get_folder_code_summary(const std::string& target_dir) {
    std::string code;
    // A missing path returns empty text before directory_iterator, which would throw for it.
    if (!files::exists_following_links(target_dir)) return code;
    for (const fs::directory_entry& entry : fs::directory_iterator(target_dir)) {
        const std::string name = path_text(entry.path().filename());
        if (!files::is_regular_file(path_text(entry.path())) || !is_source_file_name(name)) continue;  // links are followed
        try {
            // The text is read in full before anything is appended, so a failed read leaves no
            // header behind.
            code += code_unit(name, files::read_text_strictly(path_text(entry.path())));
        } catch (const std::exception&) {
            // An unreadable file is left out, header and all.
        }
    }
    return code;
}

}  // namespace orindel
