#include "app/services/search/text_search.h"

#include <algorithm>
#include <thread>

#include "app/platform/error_log.h"
#include "app/paths.h"
#include "app/platform/os_error.h"
#include "app/services/search/line_search.h"
#include "app/services/search/ordered_parallel.h"
#include "app/services/source_files/suffix_lists.h"
#include "app/services/source_files/walk.h"

namespace orindel {

namespace {

void log_size_failure(std::string_view path, const std::string& error) {
    error_log().debug("ファイルサイズ取得失敗 (" + std::string(path) + "): " + error);
}

void log_read_failure(std::string_view path, const std::string& error) {
    error_log().debug("Grep読み込みスキップ (" + std::string(path) + "): " + error);
}

constexpr std::size_t WINDOW = 64;  // files read ahead of the results taken

struct FileToSearch {
    std::string path;
    std::string relative;
};

// The lines of one file that hold the keyword, at most a full answer's worth.
// A file that cannot be read is passed over with a log line (a file above the
// size limit without a word); what was found before a failed read stays.
std::vector<SearchHit> search_file(const FileToSearch& file, LineSearch& search) {
    std::vector<SearchHit> hits;
    OpenedSourceFile opened = open_source_file(file.path, SEARCH_FILE_SIZE_LIMIT);
    using Failure = OpenedSourceFile::Failure;
    if (opened.failure == Failure::SizeUnknown) log_size_failure(file.path, opened.error);
    if (opened.failure == Failure::NotReadable) log_read_failure(file.path, opened.error);
    if (!opened.file.is_open()) return hits;
    try {
        search.scan(opened.file, file.path, opened.size, [&](std::size_t line, std::string_view text) {
            hits.push_back({to_forward_slashes(file.relative), to_forward_slashes(file.path), line,
                            std::string(text::first_code_points(text, SEARCH_TEXT_LENGTH))});
            return hits.size() < SEARCH_RESULT_LIMIT;
        });
    } catch (const OsError& failure) {
        log_read_failure(file.path, failure.what());
    }
    return hits;
}

}  // namespace

// The walk runs on the calling thread; the files are read and searched on a
// few worker threads, and their lines are taken in walk order, so the answer
// is the one a search of one file after the other gives.
SearchResults search_folder(const std::string& folder, const text::KeywordMatcher& matcher,
                            const std::string& tool_folder_name) {
    SearchResults results;
    std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<LineSearch> searches(workers, LineSearch(matcher));
    OrderedParallel<FileToSearch, std::vector<SearchHit>> files(
        workers, WINDOW,
        [&](const FileToSearch& file, std::size_t worker) { return search_file(file, searches[worker]); },
        [&](const FileToSearch&, std::vector<SearchHit>& hits) {
            for (SearchHit& hit : hits) {
                results.hits.push_back(std::move(hit));
                if (results.hits.size() == SEARCH_RESULT_LIMIT) {
                    results.limit_reached = true;
                    return false;
                }
            }
            return true;
        });
    SourceWalkRules rules{SEARCH_EXTENSIONS, SEARCH_SKIPPED_FOLDERS, tool_folder_name};
    walk_source_files(folder, rules, [&](const SourceFile& file) {
        return files.push({std::string(file.path), std::string(file.relative)});
    });
    files.finish();
    return results;
}

}  // namespace orindel
