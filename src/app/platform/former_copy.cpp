#include "app/platform/former_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/platform/atomic_file.h"
#include "app/platform/content_version.h"
#include "app/platform/file_descriptor.h"
#include "app/platform/files.h"

namespace orindel::files {

namespace {

constexpr std::string_view BESIDE_PREFIX = ".orindel-former-";

// A copy is the former bytes followed by a trailer: the size and a hash of
// the new contents, so that a rewrite that finished before the copy could
// be removed is recognised and kept; a hash of the identity of the file it
// belongs to, so that a copy left for a file deleted since is never written
// into another file that took over its inode; and a mark that tells a copy
// apart from any other file that might carry its name.
constexpr char TRAILER_MARK[8] = {'O', 'R', 'D', 'F', 'O', 'R', 'M', '2'};
constexpr size_t TRAILER_BYTES = 8 + 8 + 8 + sizeof TRAILER_MARK;

std::mutex fallback_mutex;
std::string fallback_folder;

void put_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t get_u64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return value;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file behind every one of its names: device and inode, and its birth
// time where the file system keeps one (an inode number is used again once
// its file is gone).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0;

    std::uint64_t hash() const {
        std::string bytes;
        put_u64(bytes, device);
        put_u64(bytes, inode);
        put_u64(bytes, birth);
        return fnv1a_64(bytes);
    }
};

std::optional<FileIdentity> identity_from(int dirfd, const char* path, int flags) {
    struct statx info {};
    if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
    FileIdentity identity;
    identity.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME)
        identity.birth = static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1'000'000'000u + info.stx_btime.tv_nsec;
    return identity;
}

std::optional<FileIdentity> identity_of(const std::string& path) { return identity_from(AT_FDCWD, path.c_str(), 0); }
std::optional<FileIdentity> identity_of(int fd) { return identity_from(fd, "", AT_EMPTY_PATH); }

// Where the copy of a file lies. The names of a file with several links may
// lie in different folders, so the copy is named after the file itself, not
// after one of its names: in the program's folder where one is set (any name
// finds it there), otherwise beside the name being written.
std::string beside_path(const std::string& path, const FileIdentity& identity) {
    return folder_of(path) + "/" + std::string(BESIDE_PREFIX) + hex_digits(identity.inode);
}

std::string fallback_path(const FileIdentity& identity) {
    std::lock_guard lock(fallback_mutex);
    if (fallback_folder.empty()) return {};
    return fallback_folder + "/former-" + hex_digits(identity.device) + "-" + hex_digits(identity.inode);
}

std::optional<std::string> existing_copy(const std::string& path, const FileIdentity& identity) {
    for (const std::string& candidate : {fallback_path(identity), beside_path(path, identity)}) {
        struct stat entry {};
        if (!candidate.empty() && ::lstat(candidate.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) return candidate;
    }
    return std::nullopt;
}

void sync_folder(const std::string& folder) {
    FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.is_open()) ::fsync(handle.get());
}

void remove_copy(const std::string& copy) {
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
        throw_file_error(errno, "cannot remove the former contents", copy);
    sync_folder(folder_of(copy));
}

}  // namespace

void set_former_copy_fallback_folder(std::string folder) {
    std::lock_guard lock(fallback_mutex);
    fallback_folder = std::move(folder);
}

bool is_former_copy_name(std::string_view name) {
    return name.size() == BESIDE_PREFIX.size() + 16 && name.starts_with(BESIDE_PREFIX);
}

bool restore_from_former_copy(int fd, const std::string& path) {
    std::optional<FileIdentity> identity = identity_of(fd);
    if (!identity) throw_file_error(errno, "cannot read", path);
    std::optional<std::string> copy = existing_copy(path, *identity);
    if (!copy) return false;
    std::string saved = read_file_bytes(*copy);
    if (saved.size() < TRAILER_BYTES ||
        std::memcmp(saved.data() + saved.size() - sizeof TRAILER_MARK, TRAILER_MARK, sizeof TRAILER_MARK) != 0)
        throw_file_error(EINVAL, "not a copy of former contents, left as it is:", *copy);
    std::string_view trailer = std::string_view(saved).substr(saved.size() - TRAILER_BYTES);
    std::string_view former = std::string_view(saved).substr(0, saved.size() - TRAILER_BYTES);
    const std::uint64_t new_size = get_u64(trailer.substr(0, 8));
    const std::uint64_t new_hash = get_u64(trailer.substr(8, 8));
    const std::uint64_t owner = get_u64(trailer.substr(16, 8));
    if (owner != identity->hash()) {
        // Left for a file that is gone; this one took over its inode.
        remove_copy(*copy);
        return false;
    }

    std::string current;
    if (::lseek(fd, 0, SEEK_SET) != 0) throw_file_error(errno, "cannot read", path);
    if (int error = read_all(fd, current)) throw_file_error(error, "cannot read", path);
    bool whole = current == former || (current.size() == new_size && fnv1a_64(current) == new_hash);
    if (!whole) {
        if (int error = replace_contents(fd, former)) throw_file_error(error, "cannot restore the former contents of", path);
    }
    remove_copy(*copy);
    return !whole;
}

bool restore_interrupted_rewrite(const std::string& path) {
    std::optional<FileIdentity> identity = identity_of(path);
    if (!identity || !existing_copy(path, *identity)) return false;
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.is_open()) throw_file_error(errno, "cannot restore the former contents of", path);
    // Waits for a rewrite still under way: only a copy nobody works on is a trace.
    if (::flock(file.get(), LOCK_EX) != 0) throw_file_error(errno, "cannot lock", path);
    return restore_from_former_copy(file.get(), path);
}

FormerCopy::FormerCopy(const std::string& path, std::string_view former, std::string_view replacement) {
    std::optional<FileIdentity> identity = identity_of(path);
    if (!identity) throw_file_error(errno, "cannot open", path);
    std::string saved;
    saved.reserve(former.size() + TRAILER_BYTES);
    saved.append(former);
    put_u64(saved, replacement.size());
    put_u64(saved, fnv1a_64(replacement));
    put_u64(saved, identity->hash());
    saved.append(TRAILER_MARK, sizeof TRAILER_MARK);
    const AtomicWriteOptions private_file{.mode = 0600};
    std::string fallback = fallback_path(*identity);
    if (!fallback.empty()) {
        write_file_atomically(fallback, saved, private_file);
        copy_ = fallback;
        return;
    }
    write_file_atomically(beside_path(path, *identity), saved, private_file);
    copy_ = beside_path(path, *identity);
}

void FormerCopy::done() {
    if (!copy_.empty()) remove_copy(copy_);
    copy_.clear();
}

}  // namespace orindel::files
