#include "app/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/platform/files.h"
#include "app/platform/former_copy.h"
#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"
#include "app/platform/temporary_files.h"

namespace orindel::files {

namespace {

int fd_of(const FileHandle& file) { return static_cast<int>(file.native()); }

// Errors of an O_TMPFILE open that mean the system or the file system has no
// unnamed files (an old kernel sees O_DIRECTORY on a folder: EISDIR).
bool lacks_unnamed_files(const std::error_code& error) {
    return error == std::errc::operation_not_supported || error == std::errc::is_a_directory ||
           error == std::errc::invalid_argument;
}

// The regular file a link at `path` leads to, or `path` itself.
std::string file_behind(const std::string& path) {
    if (!is_link(path)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) throw_file_error(errno, "cannot follow the link", path);
    return resolved;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& requested_path, const AtomicWriteOptions& options)
    : path_(file_behind(requested_path)), options_(options) {
    struct stat existing {};
    bool exists = ::stat(path_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw_file_error(errno, "cannot open", path_);
    if (exists && S_ISDIR(existing.st_mode)) throw_file_error(EISDIR, "cannot write", path_);
    if (exists && !S_ISREG(existing.st_mode)) throw_file_error(EINVAL, "not a regular file:", path_);
    if (exists && existing.st_nlink > 1) {
        in_place_ = true;
        return;
    }
    // A copy left by a rewrite in place that was cut short (the file has
    // since lost its other links) is put back first, then replaced as a whole.
    if (exists) restore_interrupted_rewrite(path_);
    existed_ = exists;

    // A new file is created the way any program creates one (0666 less the
    // umask); an existing file's contents stay private until its own bits are
    // set on the finished copy.
    set_mode_ = exists || options.owner_only;
    final_mode_ = options.owner_only ? 0600 : existing.st_mode & 07777;
    remove_stale_temporaries_of(path_);
    std::uint32_t creation_mode = set_mode_ ? 0600 : 0666;
    std::error_code error = options.unnamed_temporary ? open_unnamed(creation_mode)
                                                      : std::make_error_code(std::errc::operation_not_supported);
    if (lacks_unnamed_files(error)) error = open_named(creation_mode);
    if (error) {
        if (exists && (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)) {
            in_place_ = true;
            return;
        }
        throw_file_error(error, "cannot create a file beside", path_);
    }
    struct stat made {};
    if (exists && ::fstat(fd_of(file_), &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd_of(file_), existing.st_uid, existing.st_gid) != 0) {
        discard();
        in_place_ = true;
        return;
    }
    pending_.reserve(1 << 20);
}

std::error_code AtomicFile::open_unnamed(std::uint32_t mode) {
    file_ = FileHandle(::open(parent_folder_text(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    return file_.is_open() ? std::error_code{} : last_system_error();
}

std::error_code AtomicFile::open_named(std::uint32_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_path_for(path_);
        FileHandle file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!file.is_open() && errno != EEXIST) return last_system_error();
        // A file that cannot be claimed is being removed by a cleaner.
        if (!file.is_open() || !claim_temporary(file, name)) continue;
        file_ = std::move(file);
        temporary_ = std::move(name);
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

void AtomicFile::give_name() {
    // Locked before it has a name, so no cleaner takes the name for a stale one.
    ::flock(fd_of(file_), LOCK_EX | LOCK_NB);
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd_of(file_));
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name = temporary_path_for(path_);
        error = ::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        // Without /proc, linking the descriptor itself needs CAP_DAC_READ_SEARCH.
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            error = ::linkat(fd_of(file_), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (error == 0) {
            temporary_ = std::move(name);
            return;
        }
    }
    give_up({error, std::generic_category()}, "cannot replace");
}

void AtomicFile::discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    file_.close();
}

void AtomicFile::replace_target() {
    if (set_mode_ && ::fchmod(fd_of(file_), final_mode_) != 0) give_up(last_system_error(), "cannot set the mode of");
    if (std::error_code error = sync_file(file_)) give_up(error, "cannot write");
    if (temporary_.empty()) give_name();
    // The file stays open, and so locked, until its name is gone.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) give_up(last_system_error(), "cannot replace");
    temporary_.clear();
    file_.close();  // the contents are on disk already (fsync above)
    sync_folder(parent_folder_text(path_));
}

}  // namespace orindel::files
