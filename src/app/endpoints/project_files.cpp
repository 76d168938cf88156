/*
 * Lists a project folder's files for quick open. A HeavyWorkTurn is held while list_project_files
 * works, and the answer is written by hand as JSON text with four members: the root in forward
 * slashes, the files, limit_reached, and the source, "git" when the list came from git and "walk"
 * otherwise.
 */
#include "app/endpoints/project_files.h"

#include "app/endpoints/target_path.h"
#include "app/http/heavy_work.h"
#include "app/http/json_answer.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/paths.h"
#include "app/platform/json_text.h"
#include "app/schemas.h"
#include "app/services/quick_open/project_files.h"

namespace orindel {

void api_project_files(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    ProjectFilesQuery query = query_as<ProjectFilesQuery>(req);
    std::string folder = verify_target_path(state, query.target_dir, {.must_be_dir = true});
    HeavyWorkTurn turn;
    ProjectFiles listed = run_or_answer_500("ファイル一覧取得失敗: ", "ファイル一覧の取得に失敗しました。",
                                            [&] { return list_project_files(folder, state.tool_folder_name()); });
    // Written straight as text: a list of many thousand names would
    // otherwise be copied into a JSON value first.
    std::string text = "{\"root\":\"";
    // Each name is escaped as it is appended, so quotes or backslashes in a path keep the text
    // valid JSON.
    append_json_escaped(text, to_forward_slashes(folder));
    text += "\",\"files\":[";
    for (size_t i = 0; i < listed.files.size(); ++i) {
        // Every name but the first starts with a comma, so two files give ["a","b"], and no files
        // give [].
        text += i > 0 ? ",\"" : "\"";
        append_json_escaped(text, listed.files[i]);
        text.push_back('"');
    }
    text += "],\"limit_reached\":";
    text += listed.limit_reached ? "true" : "false";
    text += ",\"source\":";
    text += listed.from_git ? "\"git\"}" : "\"walk\"}";
    send_json_text(res, std::move(text));
}

}  // namespace orindel
