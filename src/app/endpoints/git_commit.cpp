#include "app/endpoints/git_commit.h"

#include "app/platform/error_log.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/git/commit_preview.h"
#include "app/services/git/runner.h"
#include "app/platform/text.h"
#include "app/http/own_failure.h"

// Neither endpoint catches a failure to start git: it reaches the frame's
// answer for unexpected failures.
namespace orindel {

namespace {

// Runs git and, when it ends with a code other than 0, logs its error output
// after `log_prefix` and fails with 500 `detail`.
void run_git_or_fail(const std::vector<std::string>& arguments, const std::string& working_dir,
                     const std::string& log_prefix, const std::string& detail) {
    GitRunResult result = run_git(arguments, working_dir);
    if (result.exit_code == 0) return;
    error_log().error(log_prefix + result.error_output);
    throw HttpError(500, detail);
}

// Why git refused a commit: its error output, or, where it said nothing there
// ("nothing to commit" goes to standard output), its standard output.
std::string refusal_reason(const GitRunResult& result) {
    std::string_view reason = text::trim(result.error_output);
    if (reason.empty()) reason = text::trim(result.standard_output);
    return std::string(reason);
}

}  // namespace

void api_git_commit(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    GitCommitPayload payload = body_as<GitCommitPayload>(req);
    StagingTarget staging = staging_target_of(verify_target_path(state, payload.filepath));
    // "--" makes git read a file name that begins with "-" as a path.
    std::vector<std::string> add = {"add", "."};
    if (staging.pathspec != ".") add = {"add", "--", staging.pathspec};
    run_git_or_fail(add, staging.working_dir, "Git Add 失敗: ", "Git Add に失敗しました。");
    // The argument after "-m" is always taken as the message, whatever it holds.
    GitRunResult commit = run_git({"commit", "-m", payload.message}, staging.working_dir);
    if (commit.exit_code != 0) {
        std::string reason = refusal_reason(commit);
        error_log().error("Git Commit 失敗: " + reason);
        throw HttpError(400, "コミットする変更がないか、コミットに失敗しました。", {{"git_output", reason}});
    }
    send_success(res, "「" + payload.message + "」でコミットが完了しました。");
}

void git_staged(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    StagingTarget staging = staging_target_of(verify_target_path(state, query_as<PathQuery>(req).path));
    std::optional<CommitPreview> preview = run_or_answer_500(
        "Gitステージ確認失敗: ", "ステージ状況の取得に失敗しました。", [&] { return preview_commit(staging); });
    if (!preview) throw HttpError(400, "Git管理外です。");
    send_json(res, nlohmann::ordered_json{{"staged", preview->staged}, {"to_stage", preview->to_stage}});
}

void api_git_init(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    GitInitPayload payload = body_as<GitInitPayload>(req);
    std::string target = verify_target_path(state, payload.folderpath);
    std::string folder = files::is_folder(target) ? target : parent_folder(target);
    if (prints_true(run_git({"rev-parse", "--is-inside-work-tree"}, folder)))
        throw HttpError(400, "既にGitリポジトリとして管理されています。");
    run_git_or_fail({"init"}, folder, "Git init 失敗: ", "Gitリポジトリの初期化に失敗しました。");
    run_git_or_fail({"add", "."}, folder, "Git add . 失敗: ", "ファイルの管理対象追加(add)に失敗しました。");
    send_success(res, "Gitリポジトリを初期化し、すべてのファイルを管理対象に追加しました。");
}

}  // namespace orindel
