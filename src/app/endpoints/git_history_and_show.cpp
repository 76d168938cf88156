/*
 * Serves a file's list of commits and the file's text at one commit. Both endpoints resolve the
 * path as a file and find its repository, answering 400 outside one. They then run git from the
 * repository's top folder with the path relative to it, and the git services read its output. The
 * work runs inside run_or_answer_500 with a log prefix and an answer text.
 */
#include "app/endpoints/git_history_and_show.h"

#include "app/http/http_error.h"
#include "app/http/own_failure.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/schemas.h"
#include "app/services/git/file_history.h"
#include "app/services/git/runner.h"

namespace orindel {

namespace {

using nlohmann::ordered_json;

// Where the file lies in its repository; a file outside any is the user's
// mistake, answered 400.
FileInRepository repository_of(const std::string& file) {
    std::optional<FileInRepository> located = locate_in_repository(file);
    if (!located) throw HttpError(400, "Git管理外です。");
    return *located;
}

ordered_json history_of(const std::string& file) {
    FileInRepository located = repository_of(file);
    // "--" ends git's options, so the relative path is read as a path even when it begins with
    // "-".
    GitRunResult log = run_git({"log", std::string(HISTORY_FORMAT), "--date=short", "--", located.relative_path},
                               located.top_folder);
    ordered_json history = ordered_json::array();
    // A failing git log gives an empty list, not an error answer.
    if (log.exit_code != 0) return history;
    for (const CommitEntry& entry : parse_history(log.standard_output))
        history.push_back({{"hash", entry.hash}, {"date", entry.date}, {"message", entry.message}});
    return history;
}

// Across renames, with each commit's author, time and the file's path then.
ordered_json followed_history_of(const std::string& file) {
    FileInRepository located = repository_of(file);
    // --follow keeps tracking the file across renames, and --name-only prints the file's path in
    // each commit, which becomes each entry's "path".
    GitRunResult log = run_git({"log", "--follow", "--name-only", std::string(FOLLOWED_HISTORY_FORMAT), "--date=short",
                                "--", located.relative_path},
                               located.top_folder);
    ordered_json history = ordered_json::array();
    if (log.exit_code != 0) return history;
    for (const FollowedCommitEntry& entry : parse_followed_history(log.standard_output))
        history.push_back({{"hash", entry.commit.hash}, {"date", entry.commit.date}, {"message", entry.commit.message},
                           {"author", entry.author}, {"time", entry.time}, {"path", entry.path}});
    return history;
}

std::string version_at(const std::string& file, const std::string& commit, const std::string& path_in_commit) {
    // One error object serves both a commit that looks like an option and a failed show, so both
    // answer the same 404.
    const HttpError no_such_version(404, "該当コミットに対象ファイルが存在しません。");
    // Git would read a value that begins with "-" as one of its options.
    if (commit.starts_with("-")) throw no_such_version;
    FileInRepository located = repository_of(file);
    // An empty path_in_commit means the file's current relative path. A given path, such as one
    // from the followed history, names the file where it lay in that commit.
    const std::string& path = path_in_commit.empty() ? located.relative_path : path_in_commit;
    // The form "commit:path", for example "1a2b3c4:src/main.cpp", prints the file's stored text;
    // the trailing "--" keeps git from trying that argument as a file path.
    GitRunResult shown = run_git({"show", commit + ":" + path, "--"}, located.top_folder);
    // Any nonzero exit, whether from an unknown commit or a file absent from it, answers 404.
    if (shown.exit_code != 0) throw no_such_version;
    return shown.standard_output;
}

}  // namespace

void git_history(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    GitHistoryQuery query = query_as<GitHistoryQuery>(req);
    std::string file = verify_target_path(state, query.filepath, {.must_be_file = true});
    ordered_json history = run_or_answer_500("Git履歴取得失敗: ", "Git履歴一覧の取得に失敗しました。", [&] {
        // With follow set, each entry also carries its author, time and path.
        return query.follow ? followed_history_of(file) : history_of(file);
    });
    send_json(res, ordered_json{{"history", history}});
}

void git_show(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    GitShowQuery query = query_as<GitShowQuery>(req);
    std::string file = verify_target_path(state, query.filepath, {.must_be_file = true});
    std::string code = run_or_answer_500("Git Show Error: ", "Git履歴取得に失敗しました。",
                                            [&] { return version_at(file, query.commit_hash, query.path_in_commit); });
    send_json(res, ordered_json{{"code", code}});
}

}  // namespace orindel
