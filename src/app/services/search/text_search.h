#pragma once
// The text search of a folder: the source files below it, in walk order
// (source_files/walk.h), searched line by line for a keyword, up to a fixed number
// of matching lines. A file that cannot be read is skipped; what was found in
// it before the failure stays.
#include <cstddef>
#include <string>
#include <vector>

#include "app/platform/text.h"

namespace orindel {

inline constexpr std::size_t SEARCH_RESULT_LIMIT = 500;
inline constexpr long long SEARCH_FILE_SIZE_LIMIT = 1048576;  // larger files are passed over
inline constexpr std::size_t SEARCH_TEXT_LENGTH = 150;        // code points of a line shown

struct SearchHit {
    std::string file;       // below the folder, "/" between names
    std::string full_path;  // backslashes turned into "/"
    std::size_t line = 0;   // counted from 1
    std::string text;       // the trimmed line, cut to SEARCH_TEXT_LENGTH code points
};

struct SearchResults {
    std::vector<SearchHit> hits;
    bool limit_reached = false;  // the search stopped at SEARCH_RESULT_LIMIT hits
};

// `folder` is a resolved path of a folder; folders named `tool_folder_name`
// (the program's own, ProgramState::tool_folder_name()) are not entered.
SearchResults search_folder(const std::string& folder, const text::KeywordMatcher& matcher,
                            const std::string& tool_folder_name);

}  // namespace orindel
