/*
 * Works out where the program runs from. locate_program compares the canonical executable folder
 * with the build folder: a match is a development run whose tool folder is the working folder,
 * anything else a packaged run whose tool folder is the executable folder. static_dir_for_run
 * picks the UI folder to match, and the small helpers convert paths through path_from_text and
 * path_text.
 */
#include "app/locations.h"

#include <system_error>

#include "app/platform/path_text.h"
#include "app/platform/running_executable.h"

namespace orindel {

namespace fs = std::filesystem;

namespace {

fs::path packaged_static_dir(const fs::path& executable_folder) {
    return executable_folder / "app" / "static";
}

}  // namespace

std::string parent_folder(const std::string& folder) {
    fs::path p = path_from_text(folder);
    // A root such as "/" has itself as root_path and is returned unchanged, while "/a" yields "/".
    if (p == p.root_path()) return folder;
    return path_text(p.parent_path());
}

std::string file_name_of(const std::string& path) { return path_text(path_from_text(path).filename()); }

ProgramLocation locate_program(const fs::path& executable_path, const fs::path& working_dir) {
    std::error_code ec;
    fs::path executable_folder = fs::canonical(executable_path, ec).parent_path();
    // When canonical fails, the plain parent of the given path stands in, unresolved.
    if (ec) executable_folder = executable_path.parent_path();

    // The executables in the build tree are a development run; an executable
    // anywhere else (installed, or copied with app/static beside it) is packaged.
    fs::path build_dir = fs::canonical(path_from_text(ORINDEL_BUILD_DIR), ec);
    // A build folder that cannot be resolved sets ec, so the run counts as packaged.
    bool in_build_tree = !ec && executable_folder == build_dir;
    if (!in_build_tree) return {RunKind::Packaged, path_text(executable_folder)};
    fs::path canonical_working = fs::canonical(working_dir, ec);
    // When the working folder cannot be made canonical, its absolute form is used, with links
    // unresolved.
    return {RunKind::Development, path_text(ec ? fs::absolute(working_dir) : canonical_working)};
}

std::string static_dir_for_run(RunKind run_kind) {
    if (run_kind == RunKind::Packaged) {
        std::error_code ec;
        fs::path executable_folder = fs::canonical(current_executable_path(), ec).parent_path();
        return path_text(packaged_static_dir(executable_folder));
    }
    return path_text(path_from_text(ORINDEL_SOURCE_DIR) / "app" / "static");
}

fs::path current_executable_path() {
    return path_from_text(running_executable_path());
}

}  // namespace orindel
