#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// below it when the object goes away, or when the test process ends without
// unwinding. Its path has links resolved, so it compares equal to the paths
// the service answers.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/platform/path_text.h"

namespace orindel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_text(path_); }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Removes `folder` with everything below it, read-only folders included.
void remove_folder_tree(const std::filesystem::path& folder);

// Writes `content` to `path` byte for byte, creating its folders.
void write_file(const std::filesystem::path& path, std::string_view content);
// The bytes of `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace orindel::test
