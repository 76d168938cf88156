#include "app/services/source_files/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "app/platform/os_error.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

struct Folder {
    std::string path;
    std::string relative;  // "" for the root
};

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> folders;  // to enter, skip list applied
};

std::string join(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    joined.append(name);
    return joined;
}

bool ascii_ends_with_ignoring_case(std::string_view name, std::string_view lowered_suffix) {
    if (name.size() < lowered_suffix.size()) return false;
    std::string_view tail = name.substr(name.size() - lowered_suffix.size());
    return std::equal(tail.begin(), tail.end(), lowered_suffix.begin(),
                      [](char a, char b) { return text::ascii_lower(a) == b; });
}

bool is_skipped(std::string_view name, const SourceWalkRules& rules) {
    if (!rules.tool_folder.empty() && name == rules.tool_folder) return true;
    return std::find(rules.skipped_folders.begin(), rules.skipped_folders.end(), name) !=
           rules.skipped_folders.end();
}

// Sorts the entries of an open folder into files and folders to enter. An
// entry is a folder when it is one after links are followed; a link to a
// folder is left out altogether, because it is never entered.
void list_entries(DIR* dir, const SourceWalkRules& rules, Listing& listing) {
    listing.files.clear();
    listing.folders.clear();
    int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) {
            if (!is_skipped(name, rules)) listing.folders.emplace_back(name);
            continue;
        }
        if (type == DT_LNK) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)) continue;
        }
        listing.files.emplace_back(name);
    }
}

}  // namespace

OpenedSourceFile open_source_file(const std::string& path, long long size_limit) {
    using Failure = OpenedSourceFile::Failure;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open()) {
        int open_error = errno;
        if (::stat(path.c_str(), &info) != 0) return {{}, 0, Failure::SizeUnknown, describe_os_error(errno, path)};
        if (info.st_size > size_limit) return {{}, 0, Failure::TooLarge, ""};
        return {{}, 0, Failure::NotReadable, describe_os_error(open_error, path)};
    }
    if (::fstat(file.get(), &info) != 0) return {{}, 0, Failure::SizeUnknown, describe_os_error(errno, path)};
    if (info.st_size > size_limit) return {{}, 0, Failure::TooLarge, ""};
    if (!S_ISREG(info.st_mode)) return {{}, 0, Failure::NotReadable, "not a regular file: '" + path + "'"};
    return {std::move(file), static_cast<std::size_t>(info.st_size), Failure::None, ""};
}

bool has_listed_extension(std::string_view name, std::span<const std::string_view> extensions) {
    if (!text::is_ascii(name)) {
        std::string lowered = text::lower(name);
        return std::any_of(extensions.begin(), extensions.end(),
                           [&](std::string_view suffix) { return lowered.ends_with(suffix); });
    }
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view suffix) { return ascii_ends_with_ignoring_case(name, suffix); });
}

void walk_source_files(const std::string& root, const SourceWalkRules& rules,
                       const std::function<bool(const SourceFile&)>& visit) {
    std::vector<Folder> pending{{root, ""}};
    Listing listing;
    std::string path, relative;
    while (!pending.empty()) {
        Folder folder = std::move(pending.back());
        pending.pop_back();
        FileDescriptor folder_fd(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder_fd.is_open()) continue;
        std::unique_ptr<DIR, int (*)(DIR*)> listed(::fdopendir(folder_fd.get()), ::closedir);
        if (!listed) continue;
        folder_fd.release();  // closedir closes it now
        DIR* dir = listed.get();
        list_entries(dir, rules, listing);
        bool go_on = true;
        for (const std::string& name : listing.files) {
            if (!has_listed_extension(name, rules.extensions)) continue;
            path = join(folder.path, name);
            relative = folder.relative.empty() ? name : folder.relative + "/" + name;
            if (!visit(SourceFile{name, path, relative})) {
                go_on = false;
                break;
            }
        }
        listed.reset();
        if (!go_on) return;
        for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it)
            pending.push_back({join(folder.path, *it),
                               folder.relative.empty() ? *it : folder.relative + "/" + *it});
    }
}

}  // namespace orindel
