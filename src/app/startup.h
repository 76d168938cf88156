#pragma once
// Start-up: the file or folder named on the command line, the free port, and
// the answer of /api/init_state.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"

namespace orindel {

// The absolute path of the file or folder named on the command line, "/"
// separated, or empty (ProgramState::STARTUP_TARGET). `arguments` are the command-line arguments after the program's name;
// relative paths are taken under `working_dir`.
std::string resolve_startup_target(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& working_dir);

// The path joined with `working_dir` when relative, "." and ".." and repeated
// separators removed, links left as they are, "\" turned into "/".
std::string absolute_form(std::string_view path, const std::filesystem::path& working_dir);

// A port on 127.0.0.1 that was free a moment ago; -1 when no socket could be
// had. The two programs do not use it: they bind port 0 once (Service::bind),
// so no other process can take the port between the choice and the bind.
int get_free_port();

struct InitState {
    std::string target_dir;
    std::string open_file;
};

// What the pages show first, for the given start target and folders; the
// existence of the target is tested now.
InitState compute_init_state(const std::string& startup_target, RunKind run_kind,
                             const std::string& tool_dir, const std::string& base_dir);

}  // namespace orindel
