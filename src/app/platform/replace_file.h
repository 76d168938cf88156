#pragma once
// An output file written piece by piece through the one atomic writer
// (atomic_file.h), for callers that report failures the way the export
// answers them: OsError, "[Errno 2] No such file or directory: '/x/out.md'",
// naming the target. Everything else (durability, mode, links, removal of the
// new file when it is not committed) is files::AtomicFile's.
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/atomic_file.h"

namespace orindel {

class FileReplacement {
public:
    explicit FileReplacement(std::string path);

    // Appends to the new contents (buffered).
    void write(std::string_view bytes);

    // Puts the new contents in place of the target.
    void commit();

private:
    std::string path_;
    std::optional<files::AtomicFile> file_;
};

// The whole file in one go.
void write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace orindel
