#include "app/endpoints/export_notebook.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/http/error_log.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/home_folder.h"
#include "app/platform/local_time.h"
#include "app/platform/replace_file.h"
#include "app/platform/text.h"
#include "app/schemas.h"
#include "app/services/export/notebook_export.h"

namespace orindel {

namespace {

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void api_export_notebook(const httplib::Request& req, httplib::Response& res) {
    SavePayload body = body_as<SavePayload>(req);
    std::string target = verify_target_path(body.filepath);
    std::string folder = is_folder(target) ? target : parent_folder(target);
    std::string file_name;
    try {
        std::string folder_name = last_path_component(current_system(), folder);
        std::string started = local_time_now();
        file_name = notebook_file_name(folder_name);
        FileReplacement output((std::filesystem::path(user_home_folder()) / "Downloads" / file_name).string());
        bool windows = current_system() == SystemName::Windows;
        write_notebook_text(folder, folder_name, started, [&](std::string_view piece) {
            if (windows) output.write(text::to_native_line_ends(piece));
            else output.write(piece);
        });
        output.commit();
    } catch (const HttpError&) {
        throw;
    } catch (const std::exception& failure) {
        error_log().error(std::string("NotebookLM出力エラー: ") + failure.what());
        throw HttpError(500, std::string("出力に失敗しました: ") + failure.what());
    }
    send_success(res, "ダウンロードフォルダに " + file_name +
                          " を出力しました！\nこれをNotebookLMにアップロードしてください。");
}

}  // namespace orindel
