#pragma once
// Where the program's own folders are, decided once at start from the
// executable's path (program_state.h holds the result).
#include <filesystem>
#include <string>

#include "app/program_state.h"

namespace orindel {

// The kind of run and the program's folder: the executable's folder in a
// packaged run, `working_dir` (the process's working folder) in a development
// run.
struct ProgramLocation {
    RunKind run_kind;
    std::string tool_dir;
};
ProgramLocation locate_program(const std::filesystem::path& executable_path,
                               const std::filesystem::path& working_dir);

// The UI folder for a kind of run.
std::string static_dir_for_run(RunKind run_kind);

// The parent of a folder; a root folder is its own parent.
std::string parent_folder(const std::string& folder);

// The last component of a path ("b.txt" for "/a/b.txt").
std::string file_name_of(const std::string& path);

// The path of this process's executable file.
std::filesystem::path current_executable_path();

}  // namespace orindel
