#include "app/platform/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "app/platform/files.h"

namespace orindel::files {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target that tells whose temporary file it is,
// short enough for any file-system name limit, cut on a UTF-8 boundary.
std::string temporary_name_for(const std::string& path) {
    constexpr size_t KEPT_BYTES = 100;
    std::string name = name_of(path);
    if (name.size() > KEPT_BYTES) {
        size_t cut = KEPT_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return parent_of(path) + "/." + name + "." + suffix + ".tmp";
}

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
    std::string former;
    if (int error = read_all(file.get(), former)) throw_file_error(error, "cannot read", path);

    // Reserving the space first turns a full disk into a failure before any
    // byte of the file has changed. File systems without reservation go on.
    if (options.reserve_space && bytes.size() > former.size()) {
        int error = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL)
            throw_file_error(error, "cannot reserve space for", path);
    }
    int error = write_all(file.get(), bytes, 0);
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error != 0) {
        write_all(file.get(), former, 0);
        ::ftruncate(file.get(), static_cast<off_t>(former.size()));
        ::fsync(file.get());
        throw_file_error(error, "cannot write", path);
    }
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

    // A new file is created the way any program creates one (0666 less the
    // umask); an existing file's contents stay private until its own bits are
    // set on the finished copy.
    set_mode_ = exists || options.mode;
    final_mode_ = options.mode ? *options.mode : existing.st_mode & 07777;
    for (int attempt = 0; !file_.is_open(); ++attempt) {
        temporary_ = temporary_name_for(path_);
        file_ = FileDescriptor(
            ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, set_mode_ ? 0600 : 0666));
        if (file_.is_open() || (errno == EEXIST && attempt < 100)) continue;
        if (exists && (errno == EACCES || errno == EPERM)) {
            in_place_ = true;
            return;
        }
        throw_file_error(errno, "cannot create a file beside", path_);
    }
    struct stat made {};
    if (exists && ::fstat(file_.get(), &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(file_.get(), existing.st_uid, existing.st_gid) != 0) {
        file_.close();
        ::unlink(temporary_.c_str());
        in_place_ = true;
        return;
    }
    pending_.reserve(WRITE_CHUNK);
}

AtomicFile::~AtomicFile() {
    if (!file_.is_open()) return;
    file_.close();
    ::unlink(temporary_.c_str());
}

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
    file_.close();
    ::unlink(temporary_.c_str());
    throw_file_error(error, action, path_);
}

void AtomicFile::commit() {
    if (in_place_) return rewrite_in_place(path_, pending_, options_);
    if (!file_.is_open()) throw_file_error(EBADF, "cannot write", path_);
    flush();
    if (set_mode_ && ::fchmod(file_.get(), final_mode_) != 0) give_up(errno, "cannot set the mode of");
    if (::fsync(file_.get()) != 0) give_up(errno, "cannot write");
    if (int error = file_.close()) give_up(error, "cannot write");
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) give_up(errno, "cannot replace");
    sync_folder_of(path_);
}

void write_file_atomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    AtomicFile file(path, options);
    file.write(bytes);
    file.commit();
}

}  // namespace orindel::files
