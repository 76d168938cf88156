#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/platform/path_text.h"
#include "app/platform/random_bytes.h"
#include "support/process_end_cleanup.h"

namespace orindel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // A new folder of a random name, made by this call alone (another
    // process's folder of the same name is never taken over).
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        unsigned char random[6];
        fill_random_bytes(random, sizeof random);
        std::string name = "orindel-test-";
        for (unsigned char byte : random) name += "0123456789abcdef"[byte % 16];
        fs::path candidate = fs::temp_directory_path() / name;
        if (fs::create_directory(candidate)) path_ = fs::canonical(candidate);
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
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
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

void write_file(const fs::path& path, std::string_view content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + orindel::path_text(path));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace orindel::test
