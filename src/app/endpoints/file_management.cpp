#include "app/endpoints/file_management.h"

#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/file_management/entry_names.h"

namespace orindel {

namespace {

using files::anything_at;
using files::exists_following_links;
using files::is_link;

// An empty path names BASE_DIR, the folder of every project beside this
// program; neither it nor a root folder is ever renamed or removed.
void refuse_base_or_root(const ProgramState& state, const std::string& entry, const char* message) {
    bool is_base = is_same_or_inside(entry, state.BASE_DIR) && is_same_or_inside(state.BASE_DIR, entry);
    bool is_root = parent_folder(entry) == entry;  // "/", or a drive's root such as C:\ on Windows
    if (is_base || is_root) throw HttpError(400, message);
}

// "link/." and "link/.." resolve to the link's target and its parent, not to
// the link the text names; such a path is refused rather than guessed at.
void refuse_dot_components(const std::string& filepath) {
    if (has_dot_component(filepath))
        throw HttpError(400, "パスに「.」や「..」を含めることはできません。対象を直接指定してください。");
}

// Removing or renaming the program's own folder, or a folder holding it or
// BASE_DIR, would take the program, its settings and every project with it
// (after a rename, every write of the settings and the registry fails).
void refuse_program_folders(const ProgramState& state, const std::string& entry, const char* message) {
    if (is_same_or_inside(state.TOOL_DIR, entry) || is_same_or_inside(state.BASE_DIR, entry))
        throw HttpError(400, message);
}

}  // namespace

void api_rename_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    RenamePayload payload = body_as<RenamePayload>(req);
    std::string path = verify_target_path(state, payload.filepath);
    refuse_base_or_root(state, path, "ベースフォルダやルートフォルダの名前は変更できません。");
    refuse_dot_components(payload.filepath);
    refuse_program_folders(state, path, "プログラムのフォルダや、それを含むフォルダの名前は変更できません。");
    reject_unrepresentable(payload.new_name);
    std::string new_path = form_new_path(current_system(), parent_folder(path), payload.new_name);
    if (exists_following_links(new_path)) throw HttpError(400, "同名ファイルが既に存在します。");
    run_or_answer_500("リネーム失敗: ", "リネームに失敗しました。", [&] { files::rename_no_replace(path, new_path); });
    send_success(res);
}

void api_create_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    CreatePayload payload = body_as<CreatePayload>(req);
    std::string base = get_safe_path(state, payload.target_path);
    files::EntryKind kind = files::kind_of(base);
    if (kind == files::EntryKind::RegularFile) base = parent_folder(base);
    else if (kind != files::EntryKind::Folder) throw HttpError(404, "基準となるパスが見つかりません。");

    reject_unrepresentable(payload.name);
    std::string new_path = form_new_path(current_system(), base, payload.name);
    if (exists_following_links(new_path)) throw HttpError(400, "同名のファイルまたはフォルダが既に存在します。");
    run_or_answer_500("ファイル作成失敗: ", "作成に失敗しました。", [&] {
        // The new entry itself must not exist, or it was made by someone
        // else meanwhile.
        if (payload.is_folder) files::create_new_folder(new_path);
        else files::create_empty_file(new_path);
    });
    send_success(res);
}

void api_delete_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    SavePayload payload = body_as<SavePayload>(req);
    std::string target = verify_target_path(state, payload.filepath);
    // A link that was named is removed as a link: its target, and everything
    // below the target, are not what the request named.
    std::string entry = get_entry_path(state, payload.filepath);
    if (!is_link(entry)) {
        entry = target;
        refuse_base_or_root(state, entry, "ベースフォルダやルートフォルダは削除できません。");
    }
    refuse_dot_components(payload.filepath);
    refuse_program_folders(state, entry, "プログラムのフォルダや、それを含むフォルダは削除できません。");
    run_or_answer_500("削除失敗 (" + entry + "): ", "削除に失敗しました。", [&] { files::remove_entry(entry); });
    send_success(res);
}

void api_copy_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    SavePayload payload = body_as<SavePayload>(req);
    std::string source = verify_target_path(state, payload.filepath, {.must_be_file = true});
    std::string folder = verify_target_path(state, payload.code, {.must_be_dir = true});
    std::string name = file_name_of(source);
    // The first free name wins; a name taken between the test and the
    // exclusive create is passed over like any other taken name.
    auto copy_under_a_free_name = [&] {
        for (int n = 0;; ++n) {
            std::string candidate = form_new_path(current_system(), folder, n == 0 ? name : numbered_name(name, n));
            if (anything_at(candidate)) continue;
            if (files::copy_file_no_replace(source, candidate)) return;
        }
    };
    run_or_answer_500("コピー失敗: ", "コピーに失敗しました: ", copy_under_a_free_name, FailureText::AlsoAnswered);
    send_success(res);
}

}  // namespace orindel
