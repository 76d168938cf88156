/*
 * Implements the launch endpoints. Each follows the same order: read the input, check a permission
 * switch where one applies, verify the path, then build the system's command and start it through
 * start_launch_watched inside run_or_answer_500. The FailureText given decides how a failure's own
 * text reaches the answer. VS Code instead catches ProcessStartError itself.
 */
#include "app/endpoints/launch.h"

#include <filesystem>

#include "app/endpoints/permission_switch.h"
#include "app/endpoints/target_path.h"
#include "app/http/json_answer.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/platform/files.h"
#include "app/paths.h"
#include "app/schemas.h"
#include "app/services/launch/opener_commands.h"
#include "app/services/launch/script_commands.h"
#include "app/services/launch/terminal_commands.h"
#include "app/services/launch/vscode.h"
#include "app/platform/path_text.h"

namespace orindel {

namespace {

// The paint tool is looked for only under this fixed name in the program's own folder, TOOL_DIR.
constexpr const char* PAINT_TOOL_NAME = "brushwyn.exe";

}  // namespace

void api_open_terminal(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    std::string target = verify_target_path(state, query_as<PathQuery>(req).path);
    // For a file, the terminal opens in the file's parent folder.
    std::string folder = files::is_folder(target) ? target : parent_folder(target);
    run_or_answer_500("ターミナル起動失敗: ", "ターミナルの起動に失敗しました。",
                      [&] { start_launch_watched(new_terminal_in_folder(current_system(), folder)); },
                      FailureText::AddedReason);
    send_success(res);
}

void api_open_explorer(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    std::string target = verify_target_path(state, query_as<PathQuery>(req).path);
    run_or_answer_500("エクスプローラー起動失敗: ", "エクスプローラーの起動に失敗しました。",
                      [&] { start_launch_watched(open_with_associated_program(current_system(), target)); },
                      FailureText::AddedReason);
    send_success(res);
}

void api_open_browser(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    OpenBrowserPayload payload = body_as<OpenBrowserPayload>(req);
    require_switch_on(ALLOW_OPEN_BROWSER);
    // Letter case counts: "HTTP..." is taken as a path.
    std::string target = payload.url_or_path.starts_with("http") ? payload.url_or_path
                                                                  : verify_target_path(state, payload.url_or_path);
    // The log prefix holds the target, so the log shows what failed to open.
    run_or_answer_500("ブラウザ起動失敗 (" + target + "): ", "ブラウザ起動失敗: ",
                      [&] { start_launch_watched(open_with_associated_program(current_system(), target)); },
                      FailureText::AlsoAnswered);
    send_success(res);
}

void api_open_vscode(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    // Only the filepath is read, and no must_be_file flag is given, so a folder is accepted too.
    std::string target = verify_target_path(state, body_as<SavePayload>(req).filepath);
    try {
        open_in_vscode(target);
    } catch (const ProcessStartError& failure) {
        // "code" is missing, or the shell failed to start or ended at once;
        // the frame logs the answer.
        throw HttpError(500, "VS Codeの起動に失敗しました。PATHに 'code' が通っているか確認してください。",
                        {{"reason", failure.what()}});
    }
    send_success(res);
}

void api_open_paint(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    // The paint tool takes only a file; the path is checked before the tool's presence.
    std::string file = verify_target_path(state, body_as<RunTerminalPayload>(req).filepath, {.must_be_file = true});
    std::string tool = join_path(state.TOOL_DIR, PAINT_TOOL_NAME);
    // Following links, a link to the tool counts when its target exists. A missing tool answers
    // 404 before anything is started.
    if (!files::exists_following_links(tool))
        throw HttpError(404, std::string(PAINT_TOOL_NAME) + " が同じフォルダにありません。");
    run_or_answer_500("ペイント起動失敗: ", "起動エラー: ", [&] { start_launch_watched(open_paint_command(tool, file)); },
                      FailureText::AlsoAnswered);
    send_success(res);
}

void api_run_terminal(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    RunTerminalPayload payload = body_as<RunTerminalPayload>(req);
    // The switch is checked after the body is parsed but before the path is resolved, so a refused
    // request answers 403 whatever path it names.
    require_switch_on(ALLOW_RUN_TERMINAL);
    std::string script = verify_target_path(state, payload.filepath, {.must_be_file = true});
    run_or_answer_500("スクリプト実行失敗 (" + script + "): ", "実行失敗: ",
                      [&] {
                          // The script runs from its own folder and is named by its bare file
                          // name, for example "/work/tools/build.py" gives folder "/work/tools"
                          // and name "build.py".
                          start_launch_watched(run_script_command(current_system(), parent_folder(script), file_name_of(script)));
                      },
                      FailureText::AlsoAnswered);
    send_success(res);
}

}  // namespace orindel
