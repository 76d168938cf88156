/*
 * Lists a folder through readdir on a descriptor of its own, so that kinds and link targets are
 * looked up relative to that descriptor with fstatat.
 */
#include "app/platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "app/platform/file_descriptor.h"
#include "app/platform/system_error_code.h"

namespace orindel::files {

std::error_code list_folder(const std::string& folder, FolderLink link_at_folder,
                            const std::function<void(const ListedEntry&)>& visit) {
    // O_NOFOLLOW makes the open fail when folder itself is a link, which is how Refuse is kept.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link_at_folder == FolderLink::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor folder_fd(::open(folder.c_str(), flags));
    if (!folder_fd.is_open()) return last_system_error();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folder_fd.get()), ::closedir);
    if (!listing) return last_system_error();
    // fdopendir has taken the descriptor over; fd stays usable for fstatat until closedir.
    int fd = folder_fd.release();  // closedir closes it now
    for (;;) {
        // readdir returns null both at the end and on error; only errno, cleared before each call,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The kind comes from the directory entry itself where it can; only
        // links and entries of unknown kind cost a stat.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            // If fstatat fails, the type stays unknown and the entry is listed as Other.
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        ListedEntry listed{name, type == DT_DIR ? ListedKind::Folder : type == DT_LNK ? ListedKind::Link : ListedKind::Other};
        if (type == DT_LNK) {
            struct stat target {};
            // Without AT_SYMLINK_NOFOLLOW, fstatat follows the link; a dangling one leads to no
            // folder.
            listed.link_leads_to_folder = ::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        visit(listed);
    }
    if (errno != 0) return last_system_error();
    return {};
}

}  // namespace orindel::files
