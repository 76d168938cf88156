#pragma once
// The container project registry: DOCKER_DB, "docker_projects.json" in the
// program's folder, a JSON list of project records kept in the order they were
// registered. The service gives the records no meaning and never looks at the
// folders they name; a record is found by its `path`, compared as plain text.
//
// Every operation goes through the one registry store (json_store.h), whose
// lock makes each add, update and delete one read-change-write.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace orindel {

// "docker_projects.json" in the program's folder, fixed by
// init_docker_registry() while the service is built.
extern std::string DOCKER_DB;

void init_docker_registry(const std::filesystem::path& tool_dir);

// The five texts of a record, in the order a new record is written.
struct ProjectRecord {
    std::string path;
    std::string name;
    std::string description;
    std::string port;
    std::string doc_root;
};

// The registry holds JSON that is not a list of objects each with a text
// `path` (a hand-edited file): adding and deleting would have to guess, so
// they refuse and leave the file as it is.
class RegistryShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SaveOutcome { Added, Updated };

// The stored value as it is, or an empty list when the file is missing,
// unreadable or not valid JSON. Never fails.
nlohmann::ordered_json load_projects();

// Writes `projects` as the whole registry. Throws std::system_error.
void save_projects(const nlohmann::ordered_json& projects);

// Sets name, description, port and doc_root of the first record with the
// same path, where it stands (keys it lacked go after its own), or appends a
// new record. Throws RegistryShapeError or std::system_error.
SaveOutcome add_or_update_project(const ProjectRecord& record);

// Removes every record with this path and writes the registry, also when
// none was removed. Throws RegistryShapeError or std::system_error.
void remove_projects(const std::string& path);

// The same changes on a list in memory (the registry's own steps).
bool is_project_list(const nlohmann::ordered_json& value);
SaveOutcome put_project(nlohmann::ordered_json& projects, const ProjectRecord& record);
void drop_projects(nlohmann::ordered_json& projects, const std::string& path);

}  // namespace orindel
