#include "app/platform/atomic_file.h"

#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "app/platform/files.h"
#include "app/platform/former_copy.h"
#include "app/platform/system_error_code.h"
#include "app/platform/temporary_files.h"
#include "app/platform/utf16.h"
#include "app/platform/windows_file_info.h"
#include "app/platform/windows_owner_only.h"

namespace orindel::files {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }

// The regular file a link at `path` leads to, or `path` itself.
std::string file_behind(const std::string& path) {
    if (!is_link(path)) return path;
    HANDLE handle = ::CreateFileW(native_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileHandle target(reinterpret_cast<FileHandle::Native>(handle));
    if (!target.is_open()) throw_file_error(last_system_error(), "cannot follow the link", path);
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) throw_file_error(last_system_error(), "cannot follow the link", path);
        if (length < resolved.size()) {
            resolved.resize(length);
            break;
        }
        resolved.resize(length + 1);
    }
    // "\\?\C:\x" is "C:\x" to everybody else.
    if (resolved.starts_with(L"\\\\?\\") && !resolved.starts_with(L"\\\\?\\UNC\\")) resolved.erase(0, 4);
    return text::utf8_from_wide(resolved);
}

// Gives the existing target the owner-only DACL before it is replaced, so
// that ReplaceFileW, which keeps the target's security, keeps that one.
std::error_code make_target_owner_only(const std::string& path) {
    HANDLE handle = ::CreateFileW(native_path(path).c_str(), WRITE_DAC | READ_CONTROL, SHARE_ALL, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FileHandle target(reinterpret_cast<FileHandle::Native>(handle));
    if (!target.is_open()) return last_system_error();
    return make_owner_only(target);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& requested_path, const AtomicWriteOptions& options)
    : path_(file_behind(requested_path)), options_(options) {
    std::optional<FollowedInfo> existing = followed_info(path_);
    if (!existing) {
        std::error_code error = last_system_error();
        if (error != std::errc::no_such_file_or_directory) throw_file_error(error, "cannot open", path_);
    }
    const bool exists = existing.has_value();
    if (exists && existing->is_folder()) throw_file_error(EISDIR, "cannot write", path_);
    if (exists && !existing->is_regular()) throw_file_error(EINVAL, "not a regular file:", path_);
    if (exists && existing->info.nNumberOfLinks > 1) {
        in_place_ = true;
        return;
    }
    // A copy left by a rewrite in place that was cut short (the file has
    // since lost its other links) is put back first, then replaced as a whole.
    if (exists) restore_interrupted_rewrite(path_);
    existed_ = exists;
    remove_stale_temporaries_of(path_);
    if (std::error_code error = open_named(0)) {
        // A folder where no new file may be made: the file is rewritten in place.
        if (exists && error == std::errc::permission_denied) {
            in_place_ = true;
            return;
        }
        throw_file_error(error, "cannot create a file beside", path_);
    }
    pending_.reserve(1 << 20);
}

std::error_code AtomicFile::open_unnamed(std::uint32_t) { return std::make_error_code(std::errc::not_supported); }

std::error_code AtomicFile::open_named(std::uint32_t) {
    // An owner-only file is owner-only from its first byte.
    std::optional<OwnerOnlySecurity> security;
    if (options_.owner_only) {
        security.emplace();
        if (security->error()) return security->error();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_path_for(path_);
        // Shared with every kind of access: the rename or replacement below
        // opens the file again while this handle holds its lock.
        HANDLE handle = ::CreateFileW(native_path(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL,
                                      security ? security->attributes() : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
        FileHandle file(reinterpret_cast<FileHandle::Native>(handle));
        if (!file.is_open()) {
            std::error_code error = last_system_error();
            if (error == std::errc::file_exists) continue;
            return error;
        }
        // A file that cannot be claimed is being removed by a cleaner.
        if (!claim_temporary(file, name)) continue;
        file_ = std::move(file);
        temporary_ = std::move(name);
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

void AtomicFile::give_name() {}

void AtomicFile::discard() {
    if (!temporary_.empty() && !file_.is_open()) ::DeleteFileW(native_path(temporary_).c_str());
    if (!temporary_.empty() && file_.is_open()) {
        // Removed through the handle: it is this file that goes, whatever
        // became of its name.
        FILE_DISPOSITION_INFO remove{TRUE};
        if (!::SetFileInformationByHandle(handle_of(file_), FileDispositionInfo, &remove, sizeof remove)) {
            file_.close();
            ::DeleteFileW(native_path(temporary_).c_str());
        }
    }
    temporary_.clear();
    file_.close();
}

void AtomicFile::replace_target() {
    if (std::error_code error = sync_file(file_)) give_up(error, "cannot write");
    // ReplaceFileW and MoveFileExW open the new file again without sharing
    // its writing: the handle, and with it the writer's lock, goes first.
    // A cleaner that takes the unlocked file meanwhile makes this save fail,
    // never a target torn.
    if (std::error_code error = file_.close()) give_up(error, "cannot write");
    const std::wstring target = native_path(path_);
    const std::wstring replacement = native_path(temporary_);
    if (existed_) {
        if (options_.owner_only) {
            if (std::error_code error = make_target_owner_only(path_)) give_up(error, "cannot set the mode of");
        }
        // The target keeps its attributes and security, and so its
        // permissions, as the target's own bits do on POSIX.
        if (!::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr)) {
            std::error_code error = last_system_error();
            // The target went away meanwhile: the new file takes its place.
            if (error != std::errc::no_such_file_or_directory ||
                !::MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                give_up(error, "cannot replace");
        }
    } else if (!::MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        give_up(last_system_error(), "cannot replace");
    }
    temporary_.clear();
}

}  // namespace orindel::files
