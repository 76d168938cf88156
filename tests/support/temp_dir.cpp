/*
 * Makes, removes, writes and reads the folders and files the tests use. The TempDir constructor
 * draws random names under the system temporary folder until one can be created, limits the folder
 * to its owner, resolves links in its path and registers it for removal at process end. The
 * destructor removes the tree and then drops that registration. remove_folder_tree first adds
 * owner permissions to each folder below, so remove_all can delete what read-only folders hold.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "support/process_end.h"

namespace orindel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // A new name the way mkdtemp makes one, with the same owner-only folder.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    fs::path made;
    // create_directory returns false when the name already exists, so a clash just draws again;
    // after 100 clashes the constructor throws.
    for (int attempt = 0; made.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("cannot make a temporary folder");
        char name[32];
        // Shifting out the low 16 bits leaves 48 bits, which print as exactly twelve hex digits.
        std::snprintf(name, sizeof name, "orindel-test-%012llx", static_cast<unsigned long long>(random() >> 16));
        fs::path candidate = fs::temp_directory_path() / name;
        if (fs::create_directory(candidate)) made = candidate;
    }
    fs::permissions(made, fs::perms::owner_all);
    // canonical needs an existing path, so it runs only after the folder is made.
    path_ = fs::canonical(made);
    remove_when_this_process_ends(path_);
}

TempDir::~TempDir() {
    remove_folder_tree(path_);
    forget_at_process_end(path_);
}

void remove_folder_tree(const fs::path& folder) {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped so the permissions of folders outside the tree are never changed
        // through them.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Errors are swallowed here: a tree that cannot be removed stays behind without an exception.
    fs::remove_all(folder, ignored);
}

void write_file(const fs::path& path, std::string_view content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked after the write, so a failure to open the file and a failure to write both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file reads as an empty
    // string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace orindel::test
