#include "app/platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/platform/text.h"

namespace orindel::files {

namespace {

[[noreturn]] void fail(int error, std::string_view action, const std::string& path) {
    throw std::system_error(error, std::generic_category(), std::string(action) + " '" + path + "'");
}

// Closes the descriptor when it goes out of scope (failure paths included).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, returning the error close() reported (0 when none).
    int close() {
        int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
    return 0;
}

int read_all(int fd, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        out.append(buffer, static_cast<size_t>(got));
    }
}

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
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) fail(errno, "cannot follow the link", path);
    return resolved;
}

void sync_folder_of(const std::string& path) {
    int fd = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename has happened; durability of the folder entry is best effort
    ::fsync(fd);
    ::close(fd);
}

void rewrite_in_place(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0) fail(errno, "cannot open", path);
    std::string former;
    if (int error = read_all(file.get(), former)) fail(error, "cannot read", path);

    // Reserving the space first turns a full disk into a failure before any
    // byte of the file has changed. File systems without reservation go on.
    if (options.reserve_space && bytes.size() > former.size()) {
        int error = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) fail(error, "cannot reserve space for", path);
    }
    int error = write_all(file.get(), bytes, 0);
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error != 0) {
        write_all(file.get(), former, 0);
        ::ftruncate(file.get(), static_cast<off_t>(former.size()));
        ::fsync(file.get());
        fail(error, "cannot write", path);
    }
    if (options.mode && ::fchmod(file.get(), *options.mode) != 0) fail(errno, "cannot set the mode of", path);
    if (int close_error = file.close()) fail(close_error, "cannot write", path);
}

}  // namespace

void write_file_atomically(const std::string& requested_path, std::string_view bytes,
                           const AtomicWriteOptions& options) {
    const std::string path = file_behind(requested_path);
    struct stat existing {};
    bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) fail(errno, "cannot open", path);
    if (exists && S_ISDIR(existing.st_mode)) fail(EISDIR, "cannot write", path);
    if (exists && !S_ISREG(existing.st_mode)) fail(EINVAL, "not a regular file:", path);
    if (exists && existing.st_nlink > 1) return rewrite_in_place(path, bytes, options);

    // A new file is created the way any program creates one (0666 less the
    // umask); an existing file's contents stay private until its own bits are
    // set on the finished copy.
    const bool set_mode = exists || options.mode;
    const mode_t final_mode = options.mode ? *options.mode : existing.st_mode & 07777;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporary_name_for(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, set_mode ? 0600 : 0666);
        if (fd >= 0 || (errno == EEXIST && attempt < 100)) continue;
        if (exists && (errno == EACCES || errno == EPERM)) return rewrite_in_place(path, bytes, options);
        fail(errno, "cannot create a file beside", path);
    }
    FileDescriptor file(fd);
    struct stat made {};
    if (exists && ::fstat(file.get(), &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(file.get(), existing.st_uid, existing.st_gid) != 0) {
        ::unlink(temporary.c_str());
        return rewrite_in_place(path, bytes, options);
    }
    auto give_up = [&](int error, std::string_view action) {
        ::unlink(temporary.c_str());
        fail(error, action, path);
    };
    if (int error = write_all(file.get(), bytes, 0)) give_up(error, "cannot write");
    if (set_mode && ::fchmod(file.get(), final_mode) != 0) give_up(errno, "cannot set the mode of");
    if (::fsync(file.get()) != 0) give_up(errno, "cannot write");
    if (int error = file.close()) give_up(error, "cannot write");
    if (::rename(temporary.c_str(), path.c_str()) != 0) give_up(errno, "cannot replace");
    sync_folder_of(path);
}

std::string read_file_bytes(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) fail(errno, "cannot open", path);
    std::string bytes;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    if (int error = read_all(file.get(), bytes)) fail(error, "cannot read", path);
    return bytes;
}

std::string read_text_strictly(const std::string& path) {
    std::string bytes = read_file_bytes(path);
    if (auto invalid = text::find_utf8_error(bytes)) throw std::runtime_error(text::describe_utf8_error(*invalid));
    return text::normalize_line_ends(bytes);
}

void rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    // File systems without the no-replace form answer EINVAL; there the test
    // and the rename are two steps, as close together as they can be.
    if (error == EINVAL || error == ENOSYS) {
        struct stat info {};
        if (::lstat(to.c_str(), &info) == 0) fail(EEXIST, "cannot rename '" + from + "' to", to);
        if (::rename(from.c_str(), to.c_str()) == 0) return;
        error = errno;
    }
    fail(error, "cannot rename '" + from + "' to", to);
}

void create_empty_file(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) fail(errno, "cannot create", path);
    if (int error = file.close()) fail(error, "cannot create", path);
}

bool copy_file_no_replace(const std::string& source, const std::string& target) {
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) fail(errno, "cannot open", source);
    struct stat info {};
    if (::fstat(from.get(), &info) != 0) fail(errno, "cannot read", source);
    if (!S_ISREG(info.st_mode)) fail(EINVAL, "not a regular file:", source);

    FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        if (errno == EEXIST) return false;
        fail(errno, "cannot create", target);
    }
    auto give_up = [&](int error, std::string_view action, const std::string& path) {
        ::unlink(target.c_str());
        fail(error, action, path);
    };
    char buffer[128 * 1024];
    off_t offset = 0;
    for (;;) {
        ssize_t got = ::read(from.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) give_up(errno, "cannot read", source);
        if (got == 0) break;
        if (int error = write_all(to.get(), std::string_view(buffer, static_cast<size_t>(got)), offset))
            give_up(error, "cannot write", target);
        offset += got;
    }
    // Times last, so that no later write moves the modification time.
    if (::fchmod(to.get(), info.st_mode & 07777) != 0) give_up(errno, "cannot set the mode of", target);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(to.get(), times) != 0) give_up(errno, "cannot set the times of", target);
    if (int error = to.close()) give_up(error, "cannot write", target);
    return true;
}

void remove_entry(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) fail(errno, "cannot remove", path);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) fail(errno, "cannot remove", path);
        return;
    }
    // remove_all never follows a link: links inside are removed as links.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throw std::system_error(error, "cannot remove '" + path + "'");
}

}  // namespace orindel::files
