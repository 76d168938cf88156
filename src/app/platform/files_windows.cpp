/*
 * Gives the same file operations on Windows, with wide paths from native_path and every open going
 * through open_native, which shares read, write and delete. Two lookups stand behind the queries.
 * entry_attributes reads the attributes of the name itself plus its reparse tag, so links are seen
 * as links, while followed_info opens the path, following links, and reads the handle's file
 * information. Removal walks a folder through list_folder, with remove_one and remove_tree calling
 * each other, so links inside are deleted rather than entered. Failures become errors thrown
 * through throw_file_error or returned error codes.
 */
#include "app/platform/files.h"

#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/platform/folder_listing.h"
#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"
#include "app/platform/utf16.h"
#include "app/platform/windows_error_category.h"
#include "app/platform/windows_file_info.h"
#include "app/platform/windows_owner_only.h"

namespace orindel::files {

namespace {

// Readers never stand in the way of a writer, a rename or a removal.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }

// CreateFileW's result goes into the FileHandle as it is, failure value included; callers check
// is_open and then take the last system error.
FileHandle open_native(const std::string& path, DWORD access, DWORD creation, DWORD flags = FILE_ATTRIBUTE_NORMAL,
                       SECURITY_ATTRIBUTES* security = nullptr) {
    HANDLE handle = ::CreateFileW(native_path(path).c_str(), access, SHARE_ALL, security, creation, flags, nullptr);
    return FileHandle(reinterpret_cast<FileHandle::Native>(handle));
}

// The reparse data of a symbolic link or junction, as winioctl.h leaves it
// to the driver kit.
struct ReparseData {
    // Common reparse header: the tag, then the length of the data after the header.
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    // Offsets and lengths are in bytes, counted from the start of the path buffer; the struct is
    // 16 bytes in all.
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
};

// Declared ahead because remove_one and remove_tree call each other, one level per folder in the
// tree.
std::error_code remove_tree(const std::string& path, const EntryAttributes& entry);

// Removes one entry, a link as a link; a read-only file is removed as on
// POSIX, where the folder's permissions alone decide.
std::error_code remove_one(const std::string& path, const EntryAttributes& entry) {
    const std::wstring native = native_path(path);
    // A junction or a folder symbolic link carries the folder attribute too. Such a link goes to
    // RemoveDirectoryW, which removes the link and not what it leads to.
    const bool folder_like = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder_like && !entry.is_link()) return remove_tree(path, entry);
    // The result of clearing the attribute is not checked; if that fails, the delete below reports
    // the error.
    if (entry.attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(native.c_str(), entry.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    BOOL removed = folder_like ? ::RemoveDirectoryW(native.c_str()) : ::DeleteFileW(native.c_str());
    return removed ? std::error_code{} : last_system_error();
}

// A folder and everything in it; links inside are removed as links, never
// entered.
std::error_code remove_tree(const std::string& path, const EntryAttributes&) {
    std::error_code first_error;
    // Refuse makes the listing fail if path itself has become a link, so the walk never leaves the
    // tree through one.
    std::error_code listing = list_folder(path, FolderLink::Refuse, [&](const ListedEntry& listed) {
        std::string inner = join_path(path, listed.name);
        // Attributes are read again for each name; one that vanished since it was listed is
        // skipped and not counted as an error.
        std::optional<EntryAttributes> entry = entry_attributes(inner);
        if (!entry) return;
        std::error_code error = remove_one(inner, *entry);
        // The first failure is kept, but the rest of the folder is still removed, so one stuck
        // entry does not stop the others.
        if (error && !first_error) first_error = error;
    });
    if (listing) return listing;
    if (first_error) return first_error;
    // The folder itself is removed only when the listing and every entry succeeded; otherwise it
    // stays, holding what could not be removed.
    return ::RemoveDirectoryW(native_path(path).c_str()) ? std::error_code{} : last_system_error();
}

}  // namespace

std::wstring native_path(const std::string& path) { return text::wide_from_utf8(path); }

// Only symbolic-link and mount-point (junction) tags count as links; any other kind of reparse
// point is treated as a plain entry.
bool is_link_reparse_point(DWORD attributes, DWORD reparse_tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (reparse_tag == IO_REPARSE_TAG_SYMLINK || reparse_tag == IO_REPARSE_TAG_MOUNT_POINT);
}

std::optional<EntryAttributes> entry_attributes(const std::string& path) {
    const std::wstring native = native_path(path);
    // GetFileAttributesW does not follow a reparse point, so these are the attributes of the name
    // itself.
    DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    EntryAttributes entry{attributes, 0};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The reparse tag comes with a search for the name itself.
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileExW(native.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            // For a reparse point, dwReserved0 holds its tag. If the search fails, the tag stays
            // 0, which is_link_reparse_point does not take for a link.
            entry.reparse_tag = found.dwReserved0;
            ::FindClose(search);
        }
    }
    return entry;
}

std::optional<FollowedInfo> followed_info(HANDLE handle) {
    FollowedInfo followed;
    // On failure the system's last error stays set, and callers report it through
    // last_system_error.
    if (!::GetFileInformationByHandle(handle, &followed.info)) return std::nullopt;
    followed.type = ::GetFileType(handle);
    return followed;
}

std::optional<FollowedInfo> followed_info(const std::string& path) {
    // Backup semantics open folders too; no access right is asked for.
    FileHandle handle = open_native(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.is_open()) return std::nullopt;
    return followed_info(handle_of(handle));
}

std::int64_t unix_nanoseconds(const FILETIME& time) {
    // FILETIME counts 100-ns ticks, and the constant is the tick count between its epoch and the
    // Unix epoch. Example: the constant plus 10'000'000 ticks gives 1 s, that is 1'000'000'000 ns.
    // Earlier times come out negative.
    std::int64_t ticks = (std::int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    constexpr std::int64_t TICKS_FROM_1601_TO_1970 = 116444736000000000LL;
    return (ticks - TICKS_FROM_1601_TO_1970) * 100;
}

// True only when following the path opens something; a dangling link gives false.
bool exists_following_links(const std::string& path) { return followed_info(path).has_value(); }

// Does not follow links, so a dangling link counts.
bool anything_at(const std::string& path) { return entry_attributes(path).has_value(); }

bool is_link(const std::string& path) {
    std::optional<EntryAttributes> entry = entry_attributes(path);
    return entry && entry->is_link();
}

bool is_folder(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    return followed && followed->is_folder();
}

bool is_regular_file(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    return followed && followed->is_regular();
}

bool is_read_only(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    if (!followed) return false;
    if (followed->info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return true;
    // Whether this account may write: asked by opening for writing, which
    // changes nothing; only a refusal of access counts.
    FileHandle trial = open_native(path, FILE_WRITE_DATA, OPEN_EXISTING);
    // A sharing violation or any other failure counts as writable; only ERROR_ACCESS_DENIED means
    // read-only.
    return !trial.is_open() && ::GetLastError() == ERROR_ACCESS_DENIED;
}

EntryKind kind_of(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    if (!followed) return EntryKind::Missing;
    if (followed->is_folder()) return EntryKind::Folder;
    if (followed->is_regular()) return EntryKind::RegularFile;
    return EntryKind::Other;
}

std::optional<std::string> link_target(const std::string& path) {
    // is_link reads the name itself, so the path must be a symbolic link or junction, not
    // something that merely leads to one.
    if (!is_link(path)) return std::nullopt;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself rather than its target, and backup
    // semantics let a junction or folder link be opened.
    FileHandle link = open_native(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!link.is_open()) return std::nullopt;
    // MAXIMUM_REPARSE_DATA_BUFFER_SIZE is the largest reparse data there can be, so one call is
    // enough.
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(handle_of(link), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr) ||
        got < sizeof(ReparseData))
        return std::nullopt;
    ReparseData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    // A symbolic link's path buffer follows a flags field; a junction's does not.
    size_t names = sizeof(ReparseData) + (data.tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
    // The print name is preferred; the substitute name is used only when the print name is empty.
    size_t offset = data.print_length > 0 ? data.print_offset : data.substitute_offset;
    size_t length = data.print_length > 0 ? data.print_length : data.substitute_length;
    // Offset and length come from the data itself, so they are checked against the bytes actually
    // returned. Example: names 20, offset 0 and length 12 need 32 bytes, and the 12 bytes become 6
    // wide characters.
    if (names + offset + length > got) return std::nullopt;
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + names + offset, length);
    return text::utf8_from_wide(target);
}

std::optional<FileStamp> regular_file_stamp(const std::string& path) {
    std::optional<FollowedInfo> followed = followed_info(path);
    if (!followed || !followed->is_regular()) return std::nullopt;
    const BY_HANDLE_FILE_INFORMATION& info = followed->info;
    // Size from its two 32-bit halves; time is the last write, in nanoseconds since the Unix
    // epoch.
    return FileStamp{(std::int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, unix_nanoseconds(info.ftLastWriteTime)};
}

OpenedFile open_for_reading(const std::string& path) {
    // The size comes from the open handle, so it matches the file that was opened.
    OpenedFile opened{open_native(path, GENERIC_READ, OPEN_EXISTING), 0};
    if (!opened.handle.is_open()) throw_file_error(last_system_error(), "cannot open", path);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_of(opened.handle), &size)) throw_file_error(last_system_error(), "cannot read", path);
    opened.size = size.QuadPart;
    return opened;
}

OpenedFile open_without_waiting(const std::string& path, std::error_code& error) {
    // A pipe's server or a device answers an open at once on Windows; the
    // type says what it is.
    FileHandle file = open_native(path, GENERIC_READ, OPEN_EXISTING);
    std::optional<FollowedInfo> followed;
    // followed_info is asked only when the open worked. Either failure leaves the last error that
    // the branch below reports.
    if (file.is_open()) followed = followed_info(handle_of(file));
    if (!followed) {
        error = last_system_error();
        return {};
    }
    const BY_HANDLE_FILE_INFORMATION& info = followed->info;
    std::int64_t size = (std::int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // The third field tells a regular file apart from a pipe, a device or anything else.
    return {std::move(file), size, followed->is_regular()};
}

std::optional<std::int64_t> entry_size(const std::string& path, std::error_code& error) {
    std::optional<FollowedInfo> followed = followed_info(path);
    if (!followed) {
        // On success error is left untouched.
        error = last_system_error();
        return std::nullopt;
    }
    return (std::int64_t{followed->info.nFileSizeHigh} << 32) | followed->info.nFileSizeLow;
}

FileHandle open_for_update(const std::string& path, bool change_permissions) {
    // WRITE_DAC is asked for only when the caller will change the file's permissions, since that
    // right can be refused where plain writing is allowed.
    DWORD access = GENERIC_READ | GENERIC_WRITE | (change_permissions ? WRITE_DAC : 0);
    FileHandle file = open_native(path, access, OPEN_EXISTING);
    if (!file.is_open()) throw_file_error(last_system_error(), "cannot open", path);
    return file;
}

FileHandle open_owner_only_for_appending(const std::string& path, bool empty_first) {
    OwnerOnlySecurity security;
    // Every failure in this function returns a handle that is not open rather than throwing.
    if (security.error()) return {};
    // CREATE_ALWAYS empties an existing file, while OPEN_ALWAYS keeps its contents; the owner-only
    // attributes apply only when the file is created.
    FileHandle file = open_native(path, GENERIC_WRITE | WRITE_DAC, empty_first ? CREATE_ALWAYS : OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, security.attributes());
    if (!file.is_open()) return {};
    // An existing file keeps its own security in an open: made owner-only here.
    if (make_owner_only(file)) return {};
    LARGE_INTEGER none{};
    // Appending is done by moving the file pointer to the end once; writes then go on from that
    // position.
    if (!::SetFilePointerEx(handle_of(file), none, nullptr, FILE_END)) return {};
    return file;
}

std::error_code remove_file(const std::string& path) {
    return ::DeleteFileW(native_path(path).c_str()) ? std::error_code{} : last_system_error();
}

// NTFS journals its folder entries; a folder handle cannot be flushed
// without administrator rights, so nothing is done.
void sync_folder(const std::string&) {}

void rename_no_replace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target is refused by the
    // rename itself, and without MOVEFILE_COPY_ALLOWED nothing is copied
    // across volumes (ERROR_NOT_SAME_DEVICE).
    if (::MoveFileExW(native_path(from).c_str(), native_path(to).c_str(), 0)) return;
    // Any failure, an existing target included, is thrown with the system's error.
    throw_file_error(last_system_error(), "cannot rename '" + from + "' to", to);
}

void create_new_folder(const std::string& path) {
    std::string parent = parent_folder_text(path);
    // Parents come first; this stops when the parent text equals the path, as for a root.
    // CreateDirectoryW fails if the folder already exists.
    if (parent != path) create_folders(parent);
    if (!::CreateDirectoryW(native_path(path).c_str(), nullptr))
        throw_file_error(last_system_error(), "cannot create the folder", path);
}

void create_empty_file(const std::string& path) {
    // CREATE_NEW fails if the name is taken, so an existing file is never emptied.
    FileHandle file = open_native(path, GENERIC_WRITE, CREATE_NEW);
    if (!file.is_open()) throw_file_error(last_system_error(), "cannot create", path);
    if (std::error_code error = file.close()) throw_file_error(error, "cannot create", path);
}

bool copy_file_no_replace(const std::string& source, const std::string& target) {
    FileHandle from = open_native(source, GENERIC_READ, OPEN_EXISTING);
    if (!from.is_open()) throw_file_error(last_system_error(), "cannot open", source);
    std::optional<FollowedInfo> followed = followed_info(handle_of(from));
    if (!followed) throw_file_error(last_system_error(), "cannot read", source);
    if (!followed->is_regular()) throw_file_error(EINVAL, "not a regular file:", source);

    // CREATE_NEW makes an existing target fail, which is answered by returning false.
    // FILE_WRITE_ATTRIBUTES is needed for SetFileTime below.
    FileHandle to = open_native(target, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, CREATE_NEW);
    if (!to.is_open()) {
        std::error_code error = last_system_error();
        if (error == std::errc::file_exists) return false;
        throw_file_error(error, "cannot create", target);
    }
    // The handle is closed before the delete, so our own open handle does not keep the partial
    // target alive; then the error is thrown.
    auto give_up = [&](std::error_code error, std::string_view action, const std::string& path) {
        to.close();
        ::DeleteFileW(native_path(target).c_str());
        throw_file_error(error, action, path);
    };
    std::string buffer(128 * 1024, '\0');
    std::int64_t offset = 0;
    for (;;) {
        std::error_code error;
        std::int64_t got = read_some(from, buffer.data(), buffer.size(), error);
        // A negative result is an error, and 0 is the end of the source.
        if (got < 0) give_up(error, "cannot read", source);
        if (got == 0) break;
        // Each chunk goes at the running offset of bytes copied so far.
        if (std::error_code write_error = write_all(to, std::string_view(buffer.data(), static_cast<size_t>(got)), offset))
            give_up(write_error, "cannot write", target);
        offset += got;
    }
    // Times last, so that no later write moves the modification time.
    const BY_HANDLE_FILE_INFORMATION& info = followed->info;
    // Creation time is passed as null, so the copy keeps its own; access and write times come from
    // the source.
    if (!::SetFileTime(handle_of(to), nullptr, &info.ftLastAccessTime, &info.ftLastWriteTime))
        give_up(last_system_error(), "cannot set the times of", target);
    if (std::error_code error = to.close()) give_up(error, "cannot write", target);
    // Set last, on the closed file. Only the read-only attribute is carried over from the source,
    // and the target's other attributes are replaced by it.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
        !::SetFileAttributesW(native_path(target).c_str(), FILE_ATTRIBUTE_READONLY))
        give_up(last_system_error(), "cannot set the mode of", target);
    return true;
}

void remove_entry(const std::string& path) {
    std::optional<EntryAttributes> entry = entry_attributes(path);
    // entry_attributes fails only when GetFileAttributesW does, so that call's error is reported.
    if (!entry) throw_file_error(last_system_error(), "cannot remove", path);
    // remove_one removes a link as a link and a folder together with everything in it.
    if (std::error_code error = remove_one(path, *entry)) throw_file_error(error, "cannot remove", path);
}

}  // namespace orindel::files
