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
#include "app/platform/temporary_files.h"

namespace orindel::files {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Errors of an O_TMPFILE open that mean the system or the file system has no
// unnamed files (an old kernel sees O_DIRECTORY on a folder: EISDIR).
bool lacks_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The regular file a link at `path` leads to, or `path` itself.
std::string file_behind(const std::string& path) {
    if (!is_link(path)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) throw_file_error(errno, "cannot follow the link", path);
    return resolved;
}

void sync_folder_of(const std::string& path) {
    FileDescriptor folder(::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) return;  // the rename has happened; durability of the folder entry is best effort
    ::fsync(folder.get());
}

void rewrite_in_place(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.is_open()) throw_file_error(errno, "cannot open", path);
    // One rewrite of a file at a time, and none while a reader restores it.
    if (::flock(file.get(), LOCK_EX) != 0) throw_file_error(errno, "cannot lock", path);
    restore_from_former_copy(file.get(), path);
    std::string former;
    if (::lseek(file.get(), 0, SEEK_SET) != 0) throw_file_error(errno, "cannot read", path);
    if (int error = read_all(file.get(), former)) throw_file_error(error, "cannot read", path);
    // Kept on disk until the rewrite is done, so a process killed half-way
    // leaves the file to be put back, never torn.
    FormerCopy copy(path, former, bytes);

    // On a failure the former contents go back at once; only when even that
    // fails does the copy stay, for the next load or save to put back.
    auto fail = [&](int error, const char* what) {
        if (replace_contents(file.get(), former) == 0) copy.done();
        throw_file_error(error, what, path);
    };
    // Reserving the space first turns a full disk into a failure before any
    // byte of the file has changed. File systems without reservation go on.
    if (options.reserve_space && bytes.size() > former.size()) {
        int error = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) fail(error, "cannot reserve space for");
    }
    if (int error = replace_contents(file.get(), bytes)) fail(error, "cannot write");
    copy.done();
    if (options.mode && ::fchmod(file.get(), *options.mode) != 0)
        throw_file_error(errno, "cannot set the mode of", path);
    if (int close_error = file.close()) throw_file_error(close_error, "cannot write", path);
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

    // A new file is created the way any program creates one (0666 less the
    // umask); an existing file's contents stay private until its own bits are
    // set on the finished copy.
    set_mode_ = exists || options.mode;
    final_mode_ = options.mode ? *options.mode : existing.st_mode & 07777;
    remove_stale_temporaries_of(path_);
    mode_t creation_mode = set_mode_ ? 0600 : 0666;
    int error = options.unnamed_temporary ? open_unnamed(creation_mode) : EOPNOTSUPP;
    if (lacks_unnamed_files(error)) error = open_named(creation_mode);
    if (error != 0) {
        if (exists && (error == EACCES || error == EPERM)) {
            in_place_ = true;
            return;
        }
        throw_file_error(error, "cannot create a file beside", path_);
    }
    struct stat made {};
    if (exists && ::fstat(file_.get(), &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(file_.get(), existing.st_uid, existing.st_gid) != 0) {
        discard();
        in_place_ = true;
        return;
    }
    pending_.reserve(WRITE_CHUNK);
}

int AtomicFile::open_unnamed(mode_t mode) {
    file_ = FileDescriptor(::open(parent_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    return file_.is_open() ? 0 : errno;
}

int AtomicFile::open_named(mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_path_for(path_);
        FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!file.is_open() && errno != EEXIST) return errno;
        // A file that cannot be claimed is being removed by a cleaner.
        if (!file.is_open() || !claim_temporary(file.get(), name)) continue;
        file_ = std::move(file);
        temporary_ = std::move(name);
        return 0;
    }
    return EEXIST;
}

void AtomicFile::give_name() {
    // Locked before it has a name, so no cleaner takes the name for a stale one.
    ::flock(file_.get(), LOCK_EX | LOCK_NB);
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file_.get());
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name = temporary_path_for(path_);
        error = ::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        // Without /proc, linking the descriptor itself needs CAP_DAC_READ_SEARCH.
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            error = ::linkat(file_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (error == 0) {
            temporary_ = std::move(name);
            return;
        }
    }
    give_up(error, "cannot replace");
}

void AtomicFile::discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    file_.close();
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(std::string_view bytes) {
    if (in_place_ || pending_.size() + bytes.size() <= WRITE_CHUNK) {
        pending_.append(bytes);
        return;
    }
    flush();
    if (bytes.size() < WRITE_CHUNK) pending_.append(bytes);
    else write_out(bytes);
}

void AtomicFile::flush() {
    write_out(pending_);
    pending_.clear();
}

void AtomicFile::write_out(std::string_view bytes) {
    if (int error = write_all(file_.get(), bytes, written_)) give_up(error, "cannot write");
    written_ += static_cast<off_t>(bytes.size());
}

void AtomicFile::give_up(int error, std::string_view action) {
    discard();
    throw_file_error(error, action, path_);
}

void AtomicFile::commit() {
    if (in_place_) return rewrite_in_place(path_, pending_, options_);
    if (!file_.is_open()) throw_file_error(EBADF, "cannot write", path_);
    flush();
    if (set_mode_ && ::fchmod(file_.get(), final_mode_) != 0) give_up(errno, "cannot set the mode of");
    if (::fsync(file_.get()) != 0) give_up(errno, "cannot write");
    if (temporary_.empty()) give_name();
    // The file stays open, and so locked, until its name is gone.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) give_up(errno, "cannot replace");
    temporary_.clear();
    file_.close();  // the contents are on disk already (fsync above)
    sync_folder_of(path_);
}

void write_file_atomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    AtomicFile file(path, options);
    file.write(bytes);
    file.commit();
}

}  // namespace orindel::files
