#pragma once
// The one owned handle on an open file of the file layer: a descriptor on
// POSIX, a HANDLE on Windows. Closed when it goes out of scope (failure paths
// included), movable, never copied. Its native value is held as an integer
// wide enough for both, -1 meaning none on both systems (it is also the bits
// of INVALID_HANDLE_VALUE).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orindel {

class FileHandle {
public:
    using Native = std::intptr_t;
    static constexpr Native NONE = -1;

    FileHandle() = default;
    explicit FileHandle(Native native) : native_(native) {}
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept : native_(std::exchange(other.native_, NONE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, NONE);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    Native native() const { return native_; }
    bool is_open() const { return native_ != NONE; }
    // Gives the handle up to a new owner.
    Native release() { return std::exchange(native_, NONE); }

    // Closes now, returning the error the system reported (none when nothing
    // was open). Written data can first fail here on some file systems, so a
    // writer must look at the result.
    std::error_code close();

private:
    Native native_ = NONE;
};

// Writes all of `bytes` at `offset` (retrying short writes).
std::error_code write_all(const FileHandle& file, std::string_view bytes, std::int64_t offset);

// Writes all of `bytes` at the end of a file opened for appending.
std::error_code append_all(const FileHandle& file, std::string_view bytes);

// Makes the file hold exactly `bytes`: written from the start, cut to their
// length and flushed to disk.
std::error_code replace_contents(const FileHandle& file, std::string_view bytes);

// Flushes the file's contents to disk.
std::error_code sync_file(const FileHandle& file);

// Reserves disk space for `size` bytes, so a later write of them cannot run
// out of space. A file system that cannot reserve answers no error.
std::error_code reserve_space(const FileHandle& file, std::int64_t size);

// Reads up to `size` bytes at `offset`. Returns the count read, 0 at the end
// of the file, or -1 with `error` set.
std::int64_t read_at(const FileHandle& file, char* buffer, std::size_t size, std::int64_t offset,
                     std::error_code& error);
inline std::int64_t read_at(const FileHandle& file, char* buffer, std::size_t size, std::int64_t offset) {
    std::error_code ignored;
    return read_at(file, buffer, size, offset, ignored);
}

// Reads up to `size` bytes from the file's current position on. Returns the
// count read, 0 at the end, or -1 with `error` set.
std::int64_t read_some(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error);

// Appends the whole file, from its first byte, to `out`.
std::error_code read_all(const FileHandle& file, std::string& out);

// The writers' lock on a file (advisory: it never stops a read or a write):
// flock on POSIX, LockFileEx on one byte far past any contents on Windows.
enum class LockResult { Taken, Busy, Failed };
LockResult lock_exclusively(const FileHandle& file, bool wait, std::error_code& error);

// Gives the file the permissions of a private file: mode 0600 on POSIX, a
// protected DACL that grants the current user alone on Windows.
std::error_code make_owner_only(const FileHandle& file);

}  // namespace orindel
