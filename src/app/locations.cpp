#include "app/locations.h"

#include <system_error>

namespace orindel {

namespace fs = std::filesystem;

namespace {

fs::path packaged_static_dir(const fs::path& executable_folder) {
    return executable_folder / "app" / "static";
}

}  // namespace

std::string parent_folder(const std::string& folder) {
    fs::path p(folder);
    if (p == p.root_path()) return folder;
    return p.parent_path().string();
}

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

ProgramLocation locate_program(const fs::path& executable_path, const fs::path& working_dir) {
    std::error_code ec;
    fs::path executable_folder = fs::canonical(executable_path, ec).parent_path();
    if (ec) executable_folder = executable_path.parent_path();

    // The executables in the build tree are a development run; an executable
    // anywhere else (installed, or copied with app/static beside it) is packaged.
    fs::path build_dir = fs::canonical(ORINDEL_BUILD_DIR, ec);
    bool in_build_tree = !ec && executable_folder == build_dir;
    if (!in_build_tree) return {RunKind::Packaged, executable_folder.string()};
    fs::path canonical_working = fs::canonical(working_dir, ec);
    return {RunKind::Development, (ec ? fs::absolute(working_dir) : canonical_working).string()};
}

std::string static_dir_for_run(RunKind run_kind) {
    if (run_kind == RunKind::Packaged) {
        std::error_code ec;
        fs::path executable_folder = fs::canonical(current_executable_path(), ec).parent_path();
        return packaged_static_dir(executable_folder).string();
    }
    return (fs::path(ORINDEL_SOURCE_DIR) / "app" / "static").string();
}

fs::path current_executable_path() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

}  // namespace orindel
