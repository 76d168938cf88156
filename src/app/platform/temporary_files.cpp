#include "app/platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#include "app/platform/file_descriptor.h"

namespace orindel::files {

namespace {

constexpr size_t KEPT_NAME_BYTES = 100;
constexpr std::string_view SUFFIX = ".tmp";
constexpr size_t RANDOM_DIGITS = 16;

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The target's name as it appears in its temporary names, short enough for
// any file-system name limit.
std::string_view kept_name(std::string_view name) {
    if (name.size() <= KEPT_NAME_BYTES) return name;
    size_t cut = KEPT_NAME_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

bool is_lower_hex(std::string_view digits) {
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Whether `name` is a temporary name; if so `kept` is the target's kept name
// inside it.
bool split_temporary_name(std::string_view name, std::string_view& kept) {
    constexpr size_t TAIL = 1 + RANDOM_DIGITS + SUFFIX.size();  // ".0123456789abcdef.tmp"
    if (name.size() < 1 + 1 + TAIL || name[0] != '.' || !name.ends_with(SUFFIX)) return false;
    std::string_view tail = name.substr(name.size() - TAIL);
    if (tail[0] != '.' || !is_lower_hex(tail.substr(1, RANDOM_DIGITS))) return false;
    kept = name.substr(1, name.size() - 1 - TAIL);
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string temporary_path_for(const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[RANDOM_DIGITS + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    std::string path = parent_of(target);
    if (path.back() != '/') path.push_back('/');
    path.append(".").append(kept_name(name_of(target))).append(".").append(digits).append(SUFFIX);
    return path;
}

bool is_own_temporary_name(std::string_view name) {
    std::string_view kept;
    return split_temporary_name(name, kept);
}

void remove_stale_temporaries_of(const std::string& target) {
    FileDescriptor folder(::open(parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) return;
    FileDescriptor listed(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    std::unique_ptr<DIR, int (*)(DIR*)> listing(listed.is_open() ? ::fdopendir(listed.get()) : nullptr, ::closedir);
    if (!listing) return;
    listed.release();  // closedir closes it now
    const std::string_view wanted = kept_name(name_of(target));
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view kept;
        if (!split_temporary_name(entry->d_name, kept) || kept != wanted) continue;
        // A lock that cannot be had means its writer is still at work. A
        // writer may have given its file write-only bits before it died.
        constexpr int HOW = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        FileDescriptor file(::openat(folder.get(), entry->d_name, O_RDONLY | HOW));
        if (!file.is_open() && errno == EACCES) file = FileDescriptor(::openat(folder.get(), entry->d_name, O_WRONLY | HOW));
        struct stat opened {}, named {};
        if (!file.is_open() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(folder.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named))
            ::unlinkat(folder.get(), entry->d_name, 0);
    }
}

bool claim_temporary(int fd, const std::string& path) {
    // Where the file system has no locks at all, the name check still holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

}  // namespace orindel::files
