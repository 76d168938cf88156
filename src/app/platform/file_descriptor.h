#pragma once
// The one owned file descriptor of the program: closed when it goes out of
// scope (failure paths included), movable, never copied.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace orindel {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Gives the descriptor up to a new owner (such as fdopendir).
    int release() { return std::exchange(fd_, -1); }

    // Closes now, returning the error close() reported (0 when none or when
    // nothing was open). Written data can first fail here on some file
    // systems, so a writer must look at the result.
    int close() {
        if (fd_ < 0) return 0;
        int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;
};

// Writes all of `bytes` at `offset` (retrying short writes and EINTR).
// Returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes, off_t offset);

// Makes the file hold exactly `bytes`: written from the start, cut to their
// length and synced. Returns 0 or the errno of the step that failed.
int replace_contents(int fd, std::string_view bytes);

// Reads up to `size` bytes at `offset` (retrying EINTR). Returns the count
// read, 0 at the end of the file, or -1 with errno set.
ssize_t read_at(int fd, char* buffer, size_t size, off_t offset);

// Appends everything left to read to `out`. Returns 0 or the errno of the
// failed read.
int read_all(int fd, std::string& out);

}  // namespace orindel
