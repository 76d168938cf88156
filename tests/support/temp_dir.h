#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// below it when the object goes away. Its path has links resolved, so it
// compares equal to the paths the service answers.
#include <filesystem>
#include <string>
#include <string_view>

namespace orindel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Writes `content` to `path` byte for byte, creating its folders.
void write_file(const std::filesystem::path& path, std::string_view content);
// The bytes of `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace orindel::test
