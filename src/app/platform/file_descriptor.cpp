/*
 * POSIX descriptor helpers that retry calls interrupted by signals (EINTR) and finish short reads
 * and writes. Each returns 0 or the errno value of the step that failed.
 */
#include "app/platform/file_descriptor.h"

namespace orindel {

// pwrite writes at `offset` and leaves the descriptor's own position unchanged. A short write
// continues from the advanced offset.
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

int replace_contents(int fd, std::string_view bytes) {
    // The steps run in order: write from byte 0, cut away any longer old tail, then fsync. The
    // first failure is returned.
    if (int error = write_all(fd, bytes, 0)) return error;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

ssize_t read_at(int fd, char* buffer, size_t size, off_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, buffer, size, offset);
        // On any error other than EINTR this returns -1 and leaves errno for the caller.
        if (got >= 0 || errno != EINTR) return got;
    }
}

int read_all(int fd, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        // This reads from the current position onward and appends to `out` without clearing it.
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        out.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace orindel
