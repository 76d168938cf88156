/*
 * Windows side of FileHandle, whose native value is a HANDLE stored as an integer. Positional
 * reads and writes pass their offset in an OVERLAPPED structure. Every ReadFile or WriteFile moves
 * at most MAX_PIECE bytes, and the write loops repeat until all bytes are written. The writers'
 * lock covers one byte far past any contents. Owner-only permissions come from a DACL built from
 * the process token's user SID, with one allow entry.
 */
#include "app/platform/file_handle.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <climits>

#include "app/platform/system_error_code.h"
#include "app/platform/windows_error_category.h"
#include "app/platform/windows_owner_only.h"

namespace orindel {

namespace {

HANDLE handle_of(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t MAX_PIECE = 1u << 30;

OVERLAPPED at_offset(std::int64_t offset) {
    OVERLAPPED position{};
    // The 64-bit offset is split into low and high halves: 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return position;
}

// The byte the writers' lock covers: far past the end of any real file, so
// the lock (mandatory on Windows for the range it covers) never stops a
// reader or a writer of the contents.
constexpr std::int64_t LOCK_BYTE = 0x7ffffffffffffffeLL;

}  // namespace

std::error_code FileHandle::close() {
    if (native_ == NONE) return {};
    std::error_code result = ::CloseHandle(reinterpret_cast<HANDLE>(native_)) ? std::error_code{} : last_system_error();
    native_ = NONE;
    return result;
}

std::error_code write_all(const FileHandle& file, std::string_view bytes, std::int64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED position = at_offset(offset);
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min(bytes.size(), MAX_PIECE));
        if (!::WriteFile(handle_of(file), bytes.data(), piece, &written, &position)) return last_system_error();
        // The loop advances by the count WriteFile reports, which may be less than `piece`.
        bytes.remove_prefix(written);
        offset += written;
    }
    return {};
}

std::error_code append_all(const FileHandle& file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min(bytes.size(), MAX_PIECE));
        // With no OVERLAPPED, the write goes at the handle's current position, which is the end
        // for a handle opened for appending.
        if (!::WriteFile(handle_of(file), bytes.data(), piece, &written, nullptr)) return last_system_error();
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code replace_contents(const FileHandle& file, std::string_view bytes) {
    if (std::error_code error = write_all(file, bytes, 0)) return error;
    FILE_END_OF_FILE_INFO end{};
    // Setting end-of-file to the byte count cuts off the tail of longer old contents before the
    // flush.
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (!::SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end))
        return last_system_error();
    return sync_file(file);
}

std::error_code sync_file(const FileHandle& file) {
    return ::FlushFileBuffers(handle_of(file)) ? std::error_code{} : last_system_error();
}

std::error_code reserve_space(const FileHandle& file, std::int64_t size) {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = size;
    if (::SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &allocation, sizeof allocation)) return {};
    DWORD code = ::GetLastError();
    // These codes mean the file system cannot reserve space, which the header answers with no
    // error.
    if (code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
        code == ERROR_CALL_NOT_IMPLEMENTED)
        return {};
    return windows_error(code);
}

std::int64_t read_at(const FileHandle& file, char* buffer, std::size_t size, std::int64_t offset,
                     std::error_code& error) {
    OVERLAPPED position = at_offset(offset);
    DWORD got = 0;
    // A single call returns at most 1 GiB, possibly less than `size`. Callers loop as read_all
    // does.
    if (::ReadFile(handle_of(file), buffer, static_cast<DWORD>(std::min(size, MAX_PIECE)), &got, &position))
        return got;
    DWORD code = ::GetLastError();
    // A read at an offset past the end fails with ERROR_HANDLE_EOF; this reports it as 0, meaning
    // the end.
    if (code == ERROR_HANDLE_EOF) return 0;
    error = windows_error(code);
    return -1;
}

std::int64_t read_some(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error) {
    DWORD got = 0;
    if (::ReadFile(handle_of(file), buffer, static_cast<DWORD>(std::min(size, MAX_PIECE)), &got, nullptr))
        return got;
    DWORD code = ::GetLastError();
    // A pipe whose writer has closed reports ERROR_BROKEN_PIPE, which also counts as the end.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    error = windows_error(code);
    return -1;
}

std::error_code read_all(const FileHandle& file, std::string& out) {
    // The 64 KiB buffer lives on the heap rather than the stack.
    std::string buffer(64 * 1024, '\0');
    std::int64_t offset = 0;
    for (;;) {
        std::error_code error;
        std::int64_t got = read_at(file, buffer.data(), buffer.size(), offset, error);
        if (got < 0) return error;
        if (got == 0) return {};
        out.append(buffer.data(), static_cast<size_t>(got));
        offset += got;
    }
}

LockResult lock_exclusively(const FileHandle& file, bool wait, std::error_code& error) {
    OVERLAPPED position = at_offset(LOCK_BYTE);
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    // The lock covers one byte (low length 1, high 0) at the offset that `position` carries.
    if (::LockFileEx(handle_of(file), flags, 0, 1, 0, &position)) return LockResult::Taken;
    DWORD code = ::GetLastError();
    error = windows_error(code);
    // ERROR_LOCK_VIOLATION is what a lock already held gives with LOCKFILE_FAIL_IMMEDIATELY.
    // ERROR_IO_PENDING is counted as Busy too.
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? LockResult::Busy : LockResult::Failed;
}

std::error_code make_owner_only(const FileHandle& file) { return apply_owner_only(handle_of(file)); }

// On the first failure this stores the error in error_ and stops, so callers must check error()
// before using acl().
OwnerOnlySecurity::OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error_ = last_system_error();
        return;
    }
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    user_.resize(needed);
    bool got_user = needed > 0 && ::GetTokenInformation(token, TokenUser, user_.data(), needed, &needed);
    if (!got_user) error_ = last_system_error();
    ::CloseHandle(token);
    if (!got_user) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    // The ACL size covers the ACL header, one allow entry and this SID's length.
    DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
    acl_.resize(acl_size);
    // One entry grants FILE_ALL_ACCESS to the user. SE_DACL_PROTECTED keeps the parent folder's
    // inherited entries out.
    if (!::InitializeAcl(acl(), acl_size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl(), ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        error_ = last_system_error();
        return;
    }
    attributes_.nLength = sizeof attributes_;
    // The attributes point at descriptor_ inside this object, so they are usable only while it
    // lives.
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

std::error_code apply_owner_only(HANDLE file) {
    OwnerOnlySecurity security;
    if (security.error()) return security.error();
    // SetSecurityInfo returns its error code directly rather than through GetLastError, hence
    // windows_error(result). PROTECTED_DACL_SECURITY_INFORMATION blocks inherited entries on the
    // file.
    DWORD result = ::SetSecurityInfo(file, SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, security.acl(), nullptr);
    return result == ERROR_SUCCESS ? std::error_code{} : windows_error(result);
}

}  // namespace orindel
