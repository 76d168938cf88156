#include "app/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace orindel::files {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error, const std::string& what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// The file that a write to `path` must replace: the target of a link.
fs::path write_target(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::canonical(path, ec);
    return ec ? path : target;
}

// A fresh hidden file beside `target`, opened for writing. Several threads
// and processes may write beside one target at once, so the name carries the
// process id and a counter, and O_EXCL refuses any name already taken.
int create_temporary(const fs::path& target, mode_t mode, fs::path& temporary) {
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() /
                    ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)));
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

void replace_file(const fs::path& path, std::string_view bytes, FileAccess access) {
    const fs::path target = write_target(path);

    // The mode the new file must end with; none: what open() gives a new file.
    std::optional<mode_t> wanted;
    if (access == FileAccess::OwnerOnly) {
        wanted = S_IRUSR | S_IWUSR;
    } else if (struct stat old; ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        wanted = old.st_mode & 07777;
    }

    fs::path temporary;
    int fd = create_temporary(target, access == FileAccess::OwnerOnly ? 0600 : 0666, temporary);
    if (fd < 0) fail(errno, "cannot create a temporary file to write", target);

    auto abandon = [&](int error, const char* what) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(error, what, target);
    };
    // fchmod rather than the open() mode alone: the umask must not loosen or
    // tighten the mode the file is meant to have.
    if (wanted && ::fchmod(fd, *wanted) != 0) abandon(errno, "cannot set the access of");
    if (!write_all(fd, bytes)) abandon(errno, "cannot write");
    if (::fsync(fd) != 0) abandon(errno, "cannot flush");
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "cannot write", target);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "cannot replace", target);
    }
}

std::string read_whole_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, "cannot open", path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            fail(error, "cannot read", path);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace orindel::files
