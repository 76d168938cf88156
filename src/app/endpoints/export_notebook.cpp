/*
 * Exports a project folder as one Markdown file in the user's download folder. The target, or the
 * folder that holds a file target, is verified first. write_notebook_text then produces the text
 * in pieces, which stream into a FileReplacement that commit() puts in place. A failure is logged
 * and answered 500 with its own text appended. A success answers with the written path in forward
 * slashes.
 */
#include "app/endpoints/export_notebook.h"

#include <filesystem>

#include "app/http/heavy_work.h"
#include "app/http/own_failure.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/platform/download_folder.h"
#include "app/platform/local_time.h"
#include "app/platform/replace_file.h"
#include "app/platform/text.h"
#include "app/schemas.h"
#include "app/services/export/notebook_export.h"
#include "app/platform/path_text.h"

namespace orindel {

void api_export_notebook(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    SavePayload body = body_as<SavePayload>(req);
    std::string target = verify_target_path(state, body.filepath);
    // A file target exports the folder it sits in.
    std::string folder = files::is_folder(target) ? target : parent_folder(target);
    const std::string written = run_or_answer_500("NotebookLM出力エラー: ", "出力に失敗しました: ", [&] {
        std::string folder_name = last_path_component(current_system(), folder);
        std::string started = local_time_now();
        std::string name = notebook_file_name(folder_name);
        // The turn is held from here until the lambda returns, covering the whole write and the
        // commit.
        HeavyWorkTurn turn;
        std::string path = join_path(user_download_folder(), name);
        FileReplacement output(path);
        bool windows = current_system() == SystemName::Windows;
        write_notebook_text(folder, folder_name, started, state.tool_folder_name(), [&](std::string_view piece) {
            // On Windows each piece is turned into native line ends before it is written;
            // elsewhere it is written as it is.
            if (windows) output.write(text::to_native_line_ends(piece));
            else output.write(piece);
        });
        // This runs only after every piece is written, so a throw from the writer skips it.
        output.commit();
        return to_forward_slashes(path);
    }, FailureText::AlsoAnswered);
    // The message names the whole path, so the user finds the file whatever
    // the download folder is called; `path` lets the page open its folder.
    send_json(res, nlohmann::ordered_json{
                       {"status", "success"},
                       {"message", "ダウンロードフォルダに " + written + " を出力しました！\nこれをNotebookLMにアップロードしてください。"},
                       {"path", written}});
}

}  // namespace orindel
