#pragma once
// The file behind every one of its names: the device (volume) and inode
// (file index), and its birth time where the file system keeps one, since an
// inode number is used again once its file is gone. statx on POSIX,
// GetFileInformationByHandle on Windows.
#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/file_handle.h"

namespace orindel::files {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0;
};

// Links followed. Nothing when the file cannot be looked at (the system's
// error is then last_system_error()).
std::optional<FileIdentity> identity_of(const std::string& path);
std::optional<FileIdentity> identity_of(const FileHandle& file);

}  // namespace orindel::files
