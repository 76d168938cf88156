#include "app/platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/platform/os_error.h"

namespace orindel {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;

// A hidden name in the same folder, so the rename never crosses file systems.
std::string temporary_name_beside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::size_t slash = path.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name_start) + "." + path.substr(name_start) + ".tmp-" + std::to_string(::getpid()) +
           "-" + std::to_string(counter++);
}

}  // namespace

FileReplacement::FileReplacement(std::string path)
    : path_(std::move(path)), temporary_(temporary_name_beside(path_)) {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) throw OsError(errno, path_);
    pending_.reserve(WRITE_CHUNK);
}

FileReplacement::~FileReplacement() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
}

void FileReplacement::write(std::string_view bytes) {
    if (pending_.size() + bytes.size() <= WRITE_CHUNK) {
        pending_.append(bytes);
        return;
    }
    flush();
    if (bytes.size() < WRITE_CHUNK) pending_.append(bytes);
    else write_out(bytes);
}

void FileReplacement::flush() {
    write_out(pending_);
    pending_.clear();
}

void FileReplacement::write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FileReplacement::fail(int error) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
    throw OsError(error, path_);
}

void FileReplacement::commit() {
    flush();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary_.c_str());
        throw OsError(error, path_);
    }
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    FileReplacement file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace orindel
