#include "app/program_state.h"

#include "app/locations.h"

namespace orindel {

namespace fs = std::filesystem;

ProgramState make_program_state(RunKind run_kind, const std::string& tool_dir, const std::string& static_dir,
                                const std::string& startup_target) {
    ProgramState state;
    state.RUN_KIND = run_kind;
    state.TOOL_DIR = tool_dir;
    state.BASE_DIR = parent_folder(tool_dir);
    state.CONFIG_FILE = (fs::path(tool_dir) / "config.ini").string();
    state.STATIC_DIR = static_dir;
    state.STARTUP_TARGET = startup_target;
    state.GEMINI_MODELS_FILE = (fs::path(tool_dir) / "gemini_models.json").string();
    state.OPENAI_MODELS_FILE = (fs::path(tool_dir) / "openai_models.json").string();
    return state;
}

std::string ProgramState::tool_folder_name() const {
    fs::path p(TOOL_DIR);
    if (p == p.root_path()) return "";
    return p.filename().string();
}

}  // namespace orindel
