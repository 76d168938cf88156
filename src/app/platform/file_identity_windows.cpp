/*
 * Windows identity built from followed_info: the volume serial number as the device, the 64-bit
 * file index as the inode, and the creation time as the birth. Both overloads return nothing when
 * followed_info does, and otherwise share identity_from. Birth is always filled in here, from
 * ftCreationTime.
 */
#include "app/platform/file_identity.h"

#include <windows.h>

#include "app/platform/windows_file_info.h"

namespace orindel::files {

namespace {

FileIdentity identity_from(const FollowedInfo& followed) {
    const BY_HANDLE_FILE_INFORMATION& info = followed.info;
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    // The high and low halves of the file index join into one 64-bit number.
    identity.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    // The creation time is converted to nanoseconds since 1970 by unix_nanoseconds.
    identity.birth = static_cast<std::uint64_t>(unix_nanoseconds(info.ftCreationTime));
    return identity;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    if (!followed) return std::nullopt;
    return identity_from(*followed);
}

std::optional<FileIdentity> identity_of(const FileHandle& file) {
    std::optional<FollowedInfo> followed = followed_info(reinterpret_cast<HANDLE>(file.native()));
    if (!followed) return std::nullopt;
    return identity_from(*followed);
}

}  // namespace orindel::files
