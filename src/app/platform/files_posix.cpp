/*
 * Answers questions about paths and opens, creates, copies, renames and removes files with POSIX
 * calls, and turns failures into errors thrown through throw_file_error or into returned error
 * codes. Queries that should see a link itself use lstat, and those that should see what it leads
 * to use stat. So a dangling link exists for anything_at and is_link but is Missing for kind_of.
 * Descriptors are held in FileHandle, and every open asks for O_CLOEXEC so that no child process
 * inherits them.
 */
#include "app/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"

namespace orindel::files {

// Follows links, so a link whose target is gone counts as absent.
bool exists_following_links(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// lstat looks at the name itself, so this is true for a dangling link too.
bool anything_at(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when no one has a write bit, or when access() refuses W_OK to this process. access checks
// with the real user and group IDs, not the effective ones. A path that cannot be stat'ed counts
// as not read-only.
bool is_read_only(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// stat follows links, so a dangling link is Missing and a link to a folder is Folder. Pipes,
// sockets and devices are Other.
EntryKind kind_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return EntryKind::Missing;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
    return EntryKind::Other;
}

std::optional<std::string> link_target(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    // st_size is the length of the link's text, except on a few file systems
    // that answer 0; one byte more shows whether the text was cut short.
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    // readlink adds no terminator and cuts the text at the buffer's size, so a result that fills
    // the whole buffer may be cut short; the buffer then doubles and the read is tried again.
    // Example: st_size 10 gives 11 bytes, readlink returns 10, which is less than 11, and the
    // string is cut down to those 10.
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return std::nullopt;
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::optional<FileStamp> regular_file_stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // Nanoseconds since the epoch from the modification time: 2 s and 500 ns give 2'000'000'500.
    return FileStamp{info.st_size, std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

int fd_of(const FileHandle& file) { return static_cast<int>(file.native()); }

}  // namespace

OpenedFile open_for_reading(const std::string& path) {
    // The size is taken from the open descriptor, not the path, so it belongs to the very file
    // that was opened even if the name is replaced meanwhile.
    OpenedFile opened{FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), 0};
    if (!opened.handle.is_open()) throw_file_error(last_system_error(), "cannot open", path);
    struct stat info {};
    if (::fstat(fd_of(opened.handle), &info) != 0) throw_file_error(last_system_error(), "cannot read", path);
    opened.size = info.st_size;
    return opened;
}

OpenedFile open_without_waiting(const std::string& path, std::error_code& error) {
    // O_NONBLOCK keeps the open from waiting, for example for a writer on a named pipe, and
    // O_NOCTTY keeps a terminal from becoming the controlling terminal. On failure the error goes
    // into error and an empty OpenedFile comes back; nothing is thrown.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open() || ::fstat(fd_of(file), &info) != 0) {
        error = last_system_error();
        return {};
    }
    // The third field tells the caller whether it got a regular file or something else, such as a
    // pipe or a device.
    return {std::move(file), info.st_size, S_ISREG(info.st_mode)};
}

// Follows links. On failure error is set and nothing is thrown; on success error is left
// untouched.
std::optional<std::int64_t> entry_size(const std::string& path, std::error_code& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_size;
    error = last_system_error();
    return std::nullopt;
}

FileHandle open_for_update(const std::string& path, bool) {
    FileHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.is_open()) throw_file_error(last_system_error(), "cannot open", path);
    return file;
}

FileHandle open_owner_only_for_appending(const std::string& path, bool empty_first) {
    // With empty_first the file is cut to zero length. O_APPEND moves each write to the end of
    // what is there.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (empty_first ? O_TRUNC : 0);
    // 0600 counts only when the open creates the file, and the umask can narrow it further.
    FileHandle file(::open(path.c_str(), flags, 0600));
    if (file.is_open()) make_owner_only(file);  // a file made before with wider bits
    // A failed open is not thrown: the caller gets a handle that is not open and must test it.
    return file;
}

std::error_code remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_system_error();
}

void sync_folder(const std::string& folder) {
    // O_DIRECTORY makes the open fail on anything that is not a folder; a folder that cannot be
    // opened is passed over without an error.
    FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.is_open()) sync_file(handle);
}

void rename_no_replace(const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE an existing target makes renameat2 fail with EEXIST, in the same step
    // as the rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    // File systems without the no-replace form answer EINVAL; there the test
    // and the rename are two steps, as close together as they can be.
    if (error == EINVAL || error == ENOSYS) {
        struct stat info {};
        // lstat, so a dangling link at to also counts as taken.
        if (::lstat(to.c_str(), &info) == 0) throw_file_error(EEXIST, "cannot rename '" + from + "' to", to);
        if (::rename(from.c_str(), to.c_str()) == 0) return;
        error = errno;
    }
    throw_file_error(error, "cannot rename '" + from + "' to", to);
}

void create_new_folder(const std::string& path) {
    std::string parent = parent_folder_text(path);
    // Parents are made first; a path whose parent text is itself, such as a root, stops there.
    // mkdir then fails with EEXIST if the folder is already there, so the caller learns that it
    // was not new.
    if (parent != path) create_folders(parent);
    if (::mkdir(path.c_str(), 0777) != 0) throw_file_error(errno, "cannot create the folder", path);
}

void create_empty_file(const std::string& path) {
    // O_EXCL makes the open fail if anything already has this name, a link included, so an
    // existing file is never truncated.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.is_open()) throw_file_error(errno, "cannot create", path);
    if (std::error_code error = file.close()) throw_file_error(error, "cannot create", path);
}

// Returns false, touching nothing, when target already exists; every other failure throws.
bool copy_file_no_replace(const std::string& source, const std::string& target) {
    FileHandle from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.is_open()) throw_file_error(errno, "cannot open", source);
    struct stat info {};
    if (::fstat(fd_of(from), &info) != 0) throw_file_error(errno, "cannot read", source);
    if (!S_ISREG(info.st_mode)) throw_file_error(EINVAL, "not a regular file:", source);

    // The copy starts as 0600 and gets the source's mode only once all bytes are in, so a
    // half-written copy is not open to others.
    FileHandle to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!to.is_open()) {
        if (errno == EEXIST) return false;
        throw_file_error(errno, "cannot create", target);
    }
    // Removes the partial target before throwing, so a failed copy leaves nothing behind at
    // target.
    auto give_up = [&](std::error_code error, std::string_view action, const std::string& path) {
        ::unlink(target.c_str());
        throw_file_error(error, action, path);
    };
    char buffer[128 * 1024];
    off_t offset = 0;
    for (;;) {
        ssize_t got = ::read(fd_of(from), buffer, sizeof buffer);
        // An interrupted read is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) give_up(last_system_error(), "cannot read", source);
        if (got == 0) break;
        // Each chunk is written at the running total copied so far: with 128 KiB chunks the third
        // starts at offset 262144.
        if (std::error_code error = write_all(to, std::string_view(buffer, static_cast<size_t>(got)), offset))
            give_up(error, "cannot write", target);
        offset += got;
    }
    // Times last, so that no later write moves the modification time.
    if (::fchmod(fd_of(to), info.st_mode & 07777) != 0) give_up(last_system_error(), "cannot set the mode of", target);
    // Access time first, then modification time, the order futimens takes.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(fd_of(to), times) != 0) give_up(last_system_error(), "cannot set the times of", target);
    // A close error counts as a write error, since an error of an earlier write may show up only
    // at close.
    if (std::error_code error = to.close()) give_up(error, "cannot write", target);
    return true;
}

void remove_entry(const std::string& path) {
    struct stat info {};
    // lstat, so a link is removed as a link and a missing path throws.
    if (::lstat(path.c_str(), &info) != 0) throw_file_error(errno, "cannot remove", path);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) throw_file_error(errno, "cannot remove", path);
        return;
    }
    // remove_all never follows a link: links inside are removed as links.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // remove_all reports through error; the error is turned into a thrown system_error here.
    if (error) throw std::system_error(error, "cannot remove '" + path + "'");
}

}  // namespace orindel::files
