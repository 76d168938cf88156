/*
 * Keeps the container project list in one JSON file, reached through a store that
 * init_docker_registry creates; any other call made before it makes registry() throw
 * std::logic_error. Loading and saving go straight to the store's read and write. Adding and
 * deleting run inside the store's update callback: the stored value is checked by changeable_list,
 * changed in memory by put_project or drop_projects, and the changed list is returned for the
 * store to write.
 */
#include "app/services/docker/project_registry.h"

#include <algorithm>
#include <memory>

#include "app/json_store.h"
#include "app/platform/path_text.h"

namespace orindel {

using nlohmann::ordered_json;

std::string DOCKER_DB;

namespace {

std::unique_ptr<JsonFileStore> registry_store;

JsonFileStore& registry() {
    if (!registry_store) throw std::logic_error("the container registry is used before start-up fixed its file");
    return *registry_store;
}

// The list to change: an unusable file counts as an empty registry.
ordered_json changeable_list(const std::optional<ordered_json>& stored) {
    // An absent stored value starts from an empty list, so the first add creates the list with one
    // record.
    if (!stored) return ordered_json::array();
    if (!is_project_list(*stored))
        throw RegistryShapeError("the registry is not a list of objects with a text \"path\"");
    return *stored;
}

}  // namespace

void init_docker_registry(const std::filesystem::path& tool_dir) {
    DOCKER_DB = path_text(tool_dir / "docker_projects.json");
    registry_store = std::make_unique<JsonFileStore>(DOCKER_DB);
}

ordered_json load_projects() { return registry().read().value_or(ordered_json::array()); }

void save_projects(const ordered_json& projects) { registry().write(projects); }

SaveOutcome add_or_update_project(const ProjectRecord& record) {
    // The callback is captured by reference and sets outcome, which is read only after update
    // returns.
    SaveOutcome outcome = SaveOutcome::Added;
    registry().update([&](const std::optional<ordered_json>& stored) {
        ordered_json projects = changeable_list(stored);
        outcome = put_project(projects, record);
        return projects;
    });
    return outcome;
}

void remove_projects(const std::string& path) {
    registry().update([&](const std::optional<ordered_json>& stored) {
        ordered_json projects = changeable_list(stored);
        drop_projects(projects, path);
        return projects;
    });
}

bool is_project_list(const ordered_json& value) {
    // An empty array passes, because all_of over no records is true.
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const ordered_json& record) {
               auto path = record.find("path");  // end() for anything but an object
               return record.is_object() && path != record.end() && path->is_string();
           });
}

SaveOutcome put_project(ordered_json& projects, const ProjectRecord& record) {
    for (ordered_json& stored : projects) {
        // changeable_list has already checked that each record is an object with a text path, so
        // this only reads the path. Only the first record with the same path changes; later
        // duplicates stay as they are.
        if (stored["path"] != record.path) continue;
        // Assigning to a key that exists keeps its place; a new key goes last.
        stored["name"] = record.name;
        stored["description"] = record.description;
        stored["port"] = record.port;
        stored["doc_root"] = record.doc_root;
        return SaveOutcome::Updated;
    }
    // A new record's keys follow the order of ProjectRecord, with path first.
    projects.push_back(ordered_json{{"path", record.path},
                                    {"name", record.name},
                                    {"description", record.description},
                                    {"port", record.port},
                                    {"doc_root", record.doc_root}});
    return SaveOutcome::Added;
}

void drop_projects(ordered_json& projects, const std::string& path) {
    // Rebuilding into a new array keeps the remaining records in their order and removes every
    // duplicate. For example, paths a, b, a with path a leave [b].
    ordered_json kept = ordered_json::array();
    for (ordered_json& record : projects)
        if (record["path"] != path) kept.push_back(std::move(record));
    projects = std::move(kept);
}

}  // namespace orindel
