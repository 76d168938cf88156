#pragma once
// The program's own folders, fixed once at start (before the service thread
// starts) and read-only afterwards.
//
// A development run is an executable of the build tree, whose resources are
// the source tree's app/static. Every other run is a packaged run: an
// installed program whose executable's folder holds app/static.
#include <filesystem>
#include <string>

namespace orindel {

enum class RunKind { Packaged, Development };

inline RunKind RUN_KIND = RunKind::Development;
inline std::string TOOL_DIR;     // the program's folder
inline std::string BASE_DIR;     // parent of TOOL_DIR; base of relative paths
inline std::string CONFIG_FILE;  // TOOL_DIR/config.ini
inline std::string STATIC_DIR;   // the UI pages (fixed when the service mounts them)

// Decides the kind of run from the executable's path and fixes TOOL_DIR,
// BASE_DIR and CONFIG_FILE. `working_dir` is the process's working folder.
void init_locations(const std::filesystem::path& executable_path,
                    const std::filesystem::path& working_dir);

// The UI folder for the kind of run fixed by init_locations().
std::string static_dir_for_run();

// The parent of a folder; a root folder is its own parent.
std::string parent_folder(const std::string& folder);

// The last component of TOOL_DIR; empty when TOOL_DIR is a root folder.
std::string tool_folder_name();

// The path of this process's executable file.
std::filesystem::path current_executable_path();

}  // namespace orindel
