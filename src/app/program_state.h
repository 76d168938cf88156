#pragma once
// The program's state: its folders, the kind of run, the start-up target and
// the model list files, fixed once during start-up (build_program) and
// read-only afterwards. The routes hand it to every handler, so a handler
// reads its folders from here and never from globals, and a test can run a
// handler in-process with folders of its own (make_program_state).
//
// The settings store stays the one instance `config_manager` (config_manager.h)
// and the error log the one `error_log()`.
#include <filesystem>
#include <string>

namespace orindel {

// A development run is an executable of the build tree, whose resources are
// the source tree's app/static. Every other run is a packaged run: an
// installed program whose executable's folder holds app/static.
enum class RunKind { Packaged, Development };

struct ProgramState {
    RunKind RUN_KIND = RunKind::Development;
    std::string TOOL_DIR;     // the program's folder
    std::string BASE_DIR;     // parent of TOOL_DIR; base of relative paths
    std::string CONFIG_FILE;  // TOOL_DIR/config.ini
    std::string STATIC_DIR;   // the UI pages
    // The absolute path of the file or folder named on the command line, "/"
    // separated, or empty.
    std::string STARTUP_TARGET;
    std::string GEMINI_MODELS_FILE;  // TOOL_DIR/gemini_models.json
    std::string OPENAI_MODELS_FILE;  // TOOL_DIR/openai_models.json

    // The last component of TOOL_DIR; empty when TOOL_DIR is a root folder.
    // The listing, the search and the export never show or enter an entry of
    // this name.
    std::string tool_folder_name() const;
};

// The state for a program folder: BASE_DIR, CONFIG_FILE and the model list
// files follow from `tool_dir`.
ProgramState make_program_state(RunKind run_kind, const std::string& tool_dir, const std::string& static_dir,
                                const std::string& startup_target = {});

}  // namespace orindel
