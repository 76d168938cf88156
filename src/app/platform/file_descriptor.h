#pragma once
// An owned POSIX descriptor (sockets, pipes of child processes): closed when
// it goes out of scope (failure paths included), movable, never copied. Files
// are held by the file layer's FileHandle (file_handle.h), on both systems.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace orindel
