/*
 * POSIX side of FileHandle, whose native value is a descriptor narrowed to int. System calls
 * interrupted by signals (EINTR) are retried, and failures come back as std::error_code from
 * last_system_error(). Positional reads and writes use pread/pwrite, so they leave the file
 * position alone. append_all and read_some use the position.
 */
#include "app/platform/file_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform/system_error_code.h"

namespace orindel {

namespace {

int fd_of(const FileHandle& file) { return static_cast<int>(file.native()); }

}  // namespace

std::error_code FileHandle::close() {
    if (native_ == NONE) return {};
    std::error_code result = ::close(static_cast<int>(native_)) == 0 ? std::error_code{} : last_system_error();
    // The handle becomes NONE even when close fails, so the destructor never closes the same
    // number twice.
    native_ = NONE;
    return result;
}

std::error_code write_all(const FileHandle& file, std::string_view bytes, std::int64_t offset) {
    while (!bytes.empty()) {
        ssize_t written = ::pwrite(fd_of(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_system_error();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
    return {};
}

std::error_code append_all(const FileHandle& file, std::string_view bytes) {
    while (!bytes.empty()) {
        // write uses the file position, which for a descriptor opened in append mode is always the
        // end.
        ssize_t written = ::write(fd_of(file), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_system_error();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

std::error_code replace_contents(const FileHandle& file, std::string_view bytes) {
    if (std::error_code error = write_all(file, bytes, 0)) return error;
    // The order matters: truncating after the write removes the old tail of longer earlier
    // contents.
    if (::ftruncate(fd_of(file), static_cast<off_t>(bytes.size())) != 0) return last_system_error();
    return sync_file(file);
}

std::error_code sync_file(const FileHandle& file) {
    return ::fsync(fd_of(file)) == 0 ? std::error_code{} : last_system_error();
}

std::error_code reserve_space(const FileHandle& file, std::int64_t size) {
    // posix_fallocate returns its error number instead of setting errno. EOPNOTSUPP and EINVAL
    // count as "cannot reserve", which the header answers with no error.
    int error = ::posix_fallocate(fd_of(file), 0, static_cast<off_t>(size));
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL) return {};
    return {error, std::generic_category()};
}

std::int64_t read_at(const FileHandle& file, char* buffer, std::size_t size, std::int64_t offset,
                     std::error_code& error) {
    for (;;) {
        ssize_t got = ::pread(fd_of(file), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = last_system_error();
            return -1;
        }
    }
}

std::int64_t read_some(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error) {
    for (;;) {
        ssize_t got = ::read(fd_of(file), buffer, size);
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = last_system_error();
            return -1;
        }
    }
}

// This reads by offset from byte 0, whatever the current position, and appends without clearing
// `out`.
std::error_code read_all(const FileHandle& file, std::string& out) {
    char buffer[64 * 1024];
    std::int64_t offset = 0;
    for (;;) {
        std::error_code error;
        std::int64_t got = read_at(file, buffer, sizeof buffer, offset, error);
        if (got < 0) return error;
        if (got == 0) return {};
        out.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
}

LockResult lock_exclusively(const FileHandle& file, bool wait, std::error_code& error) {
    // Without `wait`, LOCK_NB makes flock fail at once when another holder has the lock.
    if (::flock(fd_of(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return LockResult::Taken;
    error = last_system_error();
    // EWOULDBLOCK is what a non-waiting flock reports for a lock already held; every other failure
    // counts as Failed.
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
}

std::error_code make_owner_only(const FileHandle& file) {
    // 0600 gives the owner read and write, and nobody else anything.
    return ::fchmod(fd_of(file), 0600) == 0 ? std::error_code{} : last_system_error();
}

}  // namespace orindel
