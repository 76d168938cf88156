#include "app/platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "app/platform/file_descriptor.h"
#include "app/platform/path_text.h"

namespace orindel::files {

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void remove_stale_temporaries_of(const std::string& target) {
    FileDescriptor folder(::open(parent_folder_text(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) return;
    FileDescriptor listed(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    std::unique_ptr<DIR, int (*)(DIR*)> listing(listed.is_open() ? ::fdopendir(listed.get()) : nullptr, ::closedir);
    if (!listing) return;
    listed.release();  // closedir closes it now
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!is_temporary_name_of(entry->d_name, target)) continue;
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

bool claim_temporary(const FileHandle& file, const std::string& path) {
    // Where the file system has no locks at all, the name check still holds.
    std::error_code ignored;
    if (lock_exclusively(file, false, ignored) == LockResult::Busy) return false;
    const int fd = static_cast<int>(file.native());
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

}  // namespace orindel::files
