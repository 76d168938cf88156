#pragma once
// Writing a whole file so that a failure never leaves a half-written one,
// piece by piece: the form for an output produced as it goes (the export).
// Files that are rewritten whole in one call (the user's files, the program's
// own files) go through files::write_file_atomically, which also keeps their
// mode, owner and hard links.
//
// The bytes go into a new file beside the target, which is renamed over the
// target in one step by commit(). Until then the target keeps whatever it
// held; on any failure, or when the object goes away uncommitted, the new
// file is removed. Failures are OsError naming the target. The folder is never
// created: a missing folder fails with ENOENT. A new file gets the usual mode
// (0666 less umask).
#include <string>
#include <string_view>

namespace orindel {

class FileReplacement {
public:
    explicit FileReplacement(std::string path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends to the new contents (buffered).
    void write(std::string_view bytes);

    // Puts the new contents in place of the target.
    void commit();

private:
    void flush();
    void write_out(std::string_view bytes);
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string temporary_;
    std::string pending_;
    int fd_ = -1;
};

// The whole file in one go.
void write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace orindel
