/*
 * Reads a file's identity with statx, from a path (links followed) or from an open descriptor. The
 * device number joins major and minor. Birth time in nanoseconds is set only when the file system
 * reports it; otherwise it stays 0.
 */
#include "app/platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace orindel::files {

namespace {

std::optional<FileIdentity> identity_from(int dirfd, const char* path, int flags) {
    struct statx info {};
    if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
    FileIdentity identity;
    // Major goes in the high 32 bits and minor in the low: 8:1 gives 0x800000001.
    identity.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    // When STATX_BTIME is absent from stx_mask, birth stays 0.
    if (info.stx_mask & STATX_BTIME)
        identity.birth = static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1'000'000'000u + info.stx_btime.tv_nsec;
    return identity;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) { return identity_from(AT_FDCWD, path.c_str(), 0); }

std::optional<FileIdentity> identity_of(const FileHandle& file) {
    // An empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
    return identity_from(static_cast<int>(file.native()), "", AT_EMPTY_PATH);
}

}  // namespace orindel::files
