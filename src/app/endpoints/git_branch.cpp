/*
 * Answers which branch is checked out where a path lies: the path is resolved and checked, a path
 * that is not a folder stands for its parent folder, and git is asked from there.
 */
#include "app/endpoints/git_branch.h"

#include "app/endpoints/target_path.h"
#include "app/http/json_answer.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/git/current_branch.h"

namespace orindel {

void git_branch(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    std::string target = verify_target_path(state, query_as<PathQuery>(req).path);
    std::string folder = files::is_folder(target) ? target : parent_folder(target);
    std::optional<std::string> branch = run_or_answer_500("Gitブランチ取得失敗: ", "Gitブランチの取得に失敗しました。",
                                                          [&] { return current_branch(folder); });
    // An empty optional, as outside a repository, becomes JSON null, so the page can tell that
    // case apart from a branch name.
    send_json(res, nlohmann::ordered_json{{"branch", branch ? nlohmann::ordered_json(*branch) : nullptr}});
}

}  // namespace orindel
