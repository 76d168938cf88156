#pragma once
// File history and past versions: where a file lies in its repository, and
// how git's log output becomes commit entries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel {

// The format of the history run: abbreviated hash, author date and subject,
// joined by "<SEP>".
inline constexpr std::string_view HISTORY_FORMAT = "--pretty=format:%h<SEP>%ad<SEP>%s";

struct FileInRepository {
    std::string top_folder;     // the repository's top folder, as git prints it
    std::string relative_path;  // the file relative to it, with "/" separators
};

// Asks git for the top folder of the repository that holds `file` (resolved),
// from the file's own folder, so a file in a nested repository belongs to the
// innermost one. Nothing when the file lies outside any repository; throws
// std::runtime_error when the relative path cannot be formed, and
// ProcessStartError when git cannot be started.
std::optional<FileInRepository> locate_in_repository(const std::string& file);

// `file` relative to `top_folder`, with "/" separators ("../" where the file
// lies outside it); nothing when the two share no root. Both are absolute.
// On Windows "\\" and "/" are both separators and letter case does not count,
// since git prints its top folder with "/" and the path may differ in case.
std::optional<std::string> path_in_repository(SystemName system, std::string_view file, std::string_view top_folder);

struct CommitEntry {
    std::string hash;
    std::string date;
    std::string message;
};

// A history that follows the file across renames (log --follow --name-only):
// each record starts with an RS character (0x1E) and holds the fields above,
// then the author's name and the author date in strict ISO 8601; the file's
// path in that commit follows on the next line.
inline constexpr std::string_view FOLLOWED_HISTORY_FORMAT = "--pretty=format:%x1e%h<SEP>%ad<SEP>%s<SEP>%an<SEP>%aI";

struct FollowedCommitEntry {
    CommitEntry commit;
    std::string author;
    std::string time;  // the author date, 2024-03-05T10:00:00+09:00
    std::string path;  // the file's path in that commit, relative to the top folder
};

// The entries of a followed log's output; records without all five fields
// or without a path are skipped.
std::vector<FollowedCommitEntry> parse_followed_history(std::string_view log_output);

// The entries of the log output, one per line: a line is split at every
// "<SEP>", lines of fewer than three parts are skipped, parts after the third
// are dropped (so a subject holding "<SEP>" is cut there). Blank output gives
// no entries.
std::vector<CommitEntry> parse_history(std::string_view log_output);

}  // namespace orindel
