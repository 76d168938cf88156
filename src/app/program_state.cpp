/*
 * Builds a ProgramState from a tool folder: the base folder, the settings file and both model list
 * files are derived from tool_dir. It also gives the tool folder's last component.
 */
#include "app/program_state.h"

#include "app/locations.h"
#include "app/platform/path_text.h"

namespace orindel {

namespace fs = std::filesystem;

ProgramState make_program_state(RunKind run_kind, const std::string& tool_dir, const std::string& static_dir,
                                const std::string& startup_target) {
    ProgramState state;
    state.RUN_KIND = run_kind;
    state.TOOL_DIR = tool_dir;
    state.BASE_DIR = parent_folder(tool_dir);
    state.CONFIG_FILE = join_path(tool_dir, "config.ini");
    state.STATIC_DIR = static_dir;
    state.STARTUP_TARGET = startup_target;
    state.GEMINI_MODELS_FILE = join_path(tool_dir, "gemini_models.json");
    state.OPENAI_MODELS_FILE = join_path(tool_dir, "openai_models.json");
    return state;
}

std::string ProgramState::tool_folder_name() const {
    fs::path p = path_from_text(TOOL_DIR);
    // A root folder has no last component to hide, so its name is empty.
    if (p == p.root_path()) return "";
    return path_text(p.filename());
}

}  // namespace orindel
