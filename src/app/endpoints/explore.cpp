/*
 * Answers a path query with either a file's description or a folder's entries one level deep.
 * explore_path verifies the path and runs the git probe once. For a folder, it reads the entries,
 * sorts them and tags each one with the probe's change mark for that entry name. Paths in the
 * answer use forward slashes, and parent_path is null at a root.
 */
#include "app/endpoints/explore.h"

#include "app/http/own_failure.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/locations.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/explore/folder_entries.h"
#include "app/services/git/listing_probe.h"

namespace orindel {

namespace {

using nlohmann::ordered_json;

// Both sides are stripped before they are compared, so a root matches itself whether or not its
// text ends in a slash: "/" becomes "" on both sides.
std::string without_trailing_slashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// The folder above `path` in answer form; null at a file-system root.
ordered_json parent_path_of(const std::string& path) {
    std::string current = to_forward_slashes(path);
    std::string parent = to_forward_slashes(parent_folder(path));
    // A path that is its own parent is a file-system root.
    if (without_trailing_slashes(parent) == without_trailing_slashes(current)) return nullptr;
    return parent;
}

ordered_json folder_items(const std::string& folder, const ChangeMarks& marks, const std::string& tool_folder_name) {
    // A failed read is logged with the folder's path and answered 500 with the fixed message.
    std::vector<FolderEntry> entries = run_or_answer_500("ディレクトリの展開失敗 (" + folder + "): ", "ディレクトリの展開に失敗しました。",
        [&] { return read_folder_entries(folder, tool_folder_name); });
    sort_folder_entries(entries);
    ordered_json items = ordered_json::array();
    for (const FolderEntry& entry : entries) {
        // An entry is marked only when its bare name is a key of the probe's marks; otherwise
        // is_modified is false and git_status is empty.
        auto mark = marks.find(entry.name);
        items.push_back({{"name", entry.name},
                         {"type", entry.is_folder ? "folder" : "file"},
                         {"is_modified", mark != marks.end()},
                         {"git_status", mark != marks.end() ? mark->second : ""}});
    }
    return items;
}

}  // namespace

void explore_path(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    PathQuery query = query_as<PathQuery>(req);
    std::string path = verify_target_path(state, query.path);
    files::EntryKind kind = files::kind_of(path);
    // Both answers carry is_git, so the probe runs before the branch.
    GitProbe git = probe_git(path, kind == files::EntryKind::Folder);
    if (kind == files::EntryKind::RegularFile) {
        send_json(res, ordered_json{{"type", "file"},
                                    {"path", to_forward_slashes(path)},
                                    {"parent_path", parent_path_of(path)},
                                    {"is_git", git.is_git}});
        return;
    }
    ordered_json answer{{"type", "folder"},
                        {"current_path", to_forward_slashes(path)},
                        {"parent_path", parent_path_of(path)},
                        {"is_git", git.is_git}};
    answer["items"] = folder_items(path, git.marks, state.tool_folder_name());
    send_json(res, answer);
}

}  // namespace orindel
