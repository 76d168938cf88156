/*
 * Searches every source file under a folder for lines the keyword matcher accepts, collecting hits
 * up to a fixed limit. walk_source_files hands each file that passes the walk rules to a callback.
 * The callback opens the file through open_for_search, which logs why a file is skipped, and
 * LineSearch::scan calls back once per matching line. Both callbacks return false once the hit
 * count reaches SEARCH_RESULT_LIMIT, which ends the current file and the walk.
 */
#include "app/services/text_search.h"

#include <unistd.h>

#include "app/http/error_log.h"
#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/os_error.h"
#include "app/services/line_search.h"
#include "app/services/source_lists.h"
#include "app/services/source_walk.h"

namespace orindel {

namespace {

void log_size_failure(std::string_view path, const std::string& error) {
    error_log().debug("ファイルサイズ取得失敗 (" + std::string(path) + "): " + error);
}

void log_read_failure(std::string_view path, const std::string& error) {
    error_log().debug("Grep読み込みスキップ (" + std::string(path) + "): " + error);
}

// The file opened for the search; when it is passed over, the reason is
// logged first (a file above the size limit passes without a word).
OpenedSourceFile open_for_search(const SourceFile& file) {
    OpenedSourceFile opened = open_source_file(file, SEARCH_FILE_SIZE_LIMIT);
    using Failure = OpenedSourceFile::Failure;
    if (opened.failure == Failure::SizeUnknown) log_size_failure(file.path, opened.error);
    if (opened.failure == Failure::NotReadable) log_read_failure(file.path, opened.error);
    return opened;
}

}  // namespace

SearchResults search_folder(const std::string& folder, const text::KeywordMatcher& matcher) {
    SearchResults results;
    LineSearch search(matcher);
    SourceWalkRules rules{SEARCH_EXTENSIONS, SEARCH_SKIPPED_FOLDERS, tool_folder_name()};
    walk_source_files(folder, rules, [&](const SourceFile& file) {
        OpenedSourceFile opened = open_for_search(file);
        // A negative descriptor means the file was passed over (too large, size unknown or
        // unreadable); returning true moves on to the next file.
        if (opened.fd < 0) return true;
        try {
            search.scan(opened.fd, file.path, opened.size, [&](std::size_t line, std::string_view text) {
                // Each hit keeps both paths with "/" separators and the line's text cut to
                // SEARCH_TEXT_LENGTH code points, not bytes, so no multibyte character is split.
                results.hits.push_back({to_forward_slashes(std::string(file.relative)),
                                        to_forward_slashes(std::string(file.path)), line,
                                        std::string(text::first_code_points(text, SEARCH_TEXT_LENGTH))});
                // The flag is recomputed on every hit, so it turns true exactly at the limit: with
                // a limit of 500, the 500th hit is kept and then scanning stops.
                results.limit_reached = results.hits.size() >= SEARCH_RESULT_LIMIT;
                return !results.limit_reached;
            });
        } catch (const OsError& failure) {
            // A read error ends only this file's scan; hits already taken from it stay, and the
            // descriptor is still closed below.
            log_read_failure(file.path, failure.what());
        }
        ::close(opened.fd);
        // Checked again here so that a full result list also stops the walk, not only the current
        // file.
        return !results.limit_reached;
    });
    return results;
}

}  // namespace orindel
