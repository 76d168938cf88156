#include "app/services/text_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/http/error_log.h"
#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/os_error.h"
#include "app/services/line_search.h"
#include "app/services/source_lists.h"
#include "app/services/source_walk.h"

namespace orindel {

namespace {

void log_size_failure(std::string_view path, int error) {
    error_log().debug("ファイルサイズ取得失敗 (" + std::string(path) + "): " + describe_os_error(error, path));
}

void log_read_failure(std::string_view path, const std::string& error) {
    error_log().debug("Grep読み込みスキップ (" + std::string(path) + "): " + error);
}

// Opens a file that is to be searched, or answers -1 after logging why not.
// It is opened without waiting (a named pipe must not hold the search up) and
// only regular files are read: a device or pipe never ends.
int open_for_search(const SourceFile& file) {
    int fd = ::openat(file.folder_fd, std::string(file.name).c_str(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        struct stat info {};
        if (::stat(std::string(file.path).c_str(), &info) != 0) log_size_failure(file.path, errno);
        else if (info.st_size <= SEARCH_FILE_SIZE_LIMIT) log_read_failure(file.path, describe_os_error(error, file.path));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        log_size_failure(file.path, errno);
    } else if (info.st_size > SEARCH_FILE_SIZE_LIMIT) {
        // passed over without a word
    } else if (!S_ISREG(info.st_mode)) {
        log_read_failure(file.path, "not a regular file: '" + std::string(file.path) + "'");
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

SearchResults search_folder(const std::string& folder, const text::KeywordMatcher& matcher) {
    SearchResults results;
    LineSearch search(matcher);
    SourceWalkRules rules{SEARCH_EXTENSIONS, SEARCH_SKIPPED_FOLDERS, tool_folder_name()};
    walk_source_files(folder, rules, [&](const SourceFile& file) {
        int fd = open_for_search(file);
        if (fd < 0) return true;
        try {
            search.scan(fd, file.path, [&](std::size_t line, std::string_view text) {
                results.hits.push_back({to_forward_slashes(std::string(file.relative)),
                                        to_forward_slashes(std::string(file.path)), line,
                                        std::string(text::first_code_points(text, SEARCH_TEXT_LENGTH))});
                results.limit_reached = results.hits.size() >= SEARCH_RESULT_LIMIT;
                return !results.limit_reached;
            });
        } catch (const OsError& failure) {
            log_read_failure(file.path, failure.what());
        }
        ::close(fd);
        return !results.limit_reached;
    });
    return results;
}

}  // namespace orindel
