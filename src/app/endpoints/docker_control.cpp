#include "app/endpoints/docker_control.h"

#include "app/endpoints/permission_switch.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/platform/environment.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/docker/compose_terminal.h"
#include "app/services/docker/desktop_start.h"
#include "app/services/docker/docker_probes.h"

namespace orindel {

namespace {

// Starts and forgets; a start that fails is answered 500 with `message`
// followed by the failure's own text. No log line of the endpoint's own: the
// frame logs the error answer.
void start_or_answer_500(const LaunchCommand& command, const std::string& message) {
    try {
        start_launch(command);
    } catch (const std::exception& failure) {
        throw HttpError(500, message + failure.what());
    }
}

}  // namespace

void get_docker_status(const ProgramState&, const httplib::Request&, httplib::Response& res) {
    send_json(res, nlohmann::ordered_json{{"installed", docker_installed()}});
}

void check_docker_daemon(const ProgramState&, const httplib::Request&, httplib::Response& res) {
    send_json(res, nlohmann::ordered_json{{"running", docker_engine_running()}});
}

void api_docker_action(const ProgramState&, const httplib::Request& req, httplib::Response& res) {
    auto body = body_as<DockerActionPayload>(req);
    require_switch_on(ALLOW_DOCKER_INTEGRATION);
    // The folder is taken as the page sent it: on Windows it is the start's
    // working folder, elsewhere the new window changes into it.
    start_or_answer_500(compose_action_command(current_system(), body.path, body.action),
                        "Dockerコマンドの実行に失敗しました: ");
    send_success(res);
}

void launch_docker_desktop(const ProgramState&, const httplib::Request&, httplib::Response& res) {
    require_switch_on(ALLOW_DOCKER_INTEGRATION);
    std::optional<DesktopStart> start = docker_desktop_start(current_system(), environment_variable, files::exists_following_links);
    if (!start) throw HttpError(400, "Linux環境での自動起動には対応していません。");
    start_or_answer_500(start->command, "Docker Desktopの起動に失敗しました: ");
    send_success(res, start->message);
}

}  // namespace orindel
