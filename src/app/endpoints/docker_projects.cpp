/*
 * Serves the Docker project registry: listing returns the stored value unchanged, while saving and
 * deleting read their input, make their change through change_registry and answer with a fixed
 * message. change_registry turns a RegistryShapeError into 409, so a registry file of the wrong
 * shape is reported to the user rather than changed. Any other failure passes on to the frame.
 */
#include "app/endpoints/docker_projects.h"

#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/schemas.h"
#include "app/services/docker/project_registry.h"

namespace orindel {

namespace {

// A registry that add and delete refuse to touch (RegistryShapeError): the
// request is fine, the file's current content is not something to change.
template <typename Change>
void change_registry(Change&& change) {
    try {
        change();
    } catch (const RegistryShapeError&) {
        throw HttpError(409,
                        "Dockerプロジェクトの登録ファイル (docker_projects.json) がプロジェクトの一覧の形式ではないため、"
                        "変更できません。ファイルの内容を確認してください。");
    }
}

}  // namespace

void api_get_docker_projects(const ProgramState&, const httplib::Request&, httplib::Response& res) {
    send_json(res, nlohmann::ordered_json{{"projects", load_projects()}});
}

void api_save_docker_project(const ProgramState&, const httplib::Request& req, httplib::Response& res) {
    auto body = body_as<DockerProjectPayload>(req);
    // The outcome is overwritten when the change returns; if it throws, the 409 skips
    // send_success, so this starting value is never reported on its own.
    SaveOutcome outcome = SaveOutcome::Added;
    change_registry([&] {
        outcome = add_or_update_project({body.path, body.name, body.description, body.port, body.doc_root});
    });
    send_success(res, outcome == SaveOutcome::Updated ? "Dockerプロジェクト設定を更新しました。"
                                                      : "Dockerプロジェクトを登録しました。");
}

void api_delete_docker_project(const ProgramState&, const httplib::Request& req, httplib::Response& res) {
    auto query = query_as<RequiredPathQuery>(req);
    // Every record with the path is removed.
    change_registry([&] { remove_projects(query.path); });
    send_success(res, "登録を解除しました。");
}

}  // namespace orindel
