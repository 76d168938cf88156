#include "app/services/explore/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/platform/former_copy.h"
#include "app/platform/temporary_files.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr std::array<std::string_view, 4> SKIPPED_NAMES = {".git", "__pycache__", "vendor", "node_modules"};

// The kind comes from the directory entry itself where it can; only links
// and entries of unknown kind cost a stat (which follows the link; a broken
// link counts as a file).
bool entry_is_folder(int folder_fd, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::fstatat(folder_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool is_skipped_entry(const std::string& name, const std::string& tool_folder_name) {
    if (!tool_folder_name.empty() && name == tool_folder_name) return true;
    if (files::is_own_temporary_name(name) || files::is_former_copy_name(name)) return true;
    return std::find(SKIPPED_NAMES.begin(), SKIPPED_NAMES.end(), name) != SKIPPED_NAMES.end();
}

std::vector<FolderEntry> read_folder_entries(const std::string& folder, const std::string& tool_folder_name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) throw std::system_error(errno, std::generic_category(), "cannot list the folder");
    std::vector<FolderEntry> entries;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        std::string name = entry->d_name;
        if (name == "." || name == ".." || is_skipped_entry(name, tool_folder_name)) continue;
        entries.push_back({std::move(name), entry_is_folder(::dirfd(dir.get()), *entry)});
    }
    if (errno != 0) throw std::system_error(errno, std::generic_category(), "cannot list the folder");
    return entries;
}

void sort_folder_entries(std::vector<FolderEntry>& entries) {
    struct Keyed {
        std::string key;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (FolderEntry& entry : entries) keyed.push_back({text::lower(entry.name), std::move(entry)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.is_folder != b.entry.is_folder) return a.entry.is_folder;
        return a.key < b.key;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

}  // namespace orindel
