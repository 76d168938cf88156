/*
 * Walks a folder tree depth first with a stack of pending folders. Each folder is listed into
 * files and sub-folders to enter; its qualifying files are visited first, then its sub-folders are
 * pushed. One Listing and the path strings are reused from folder to folder, so the views handed
 * to `visit` hold only until the next file. open_source_file opens a walked file without waiting
 * and sorts a failure into size unknown, too large or not readable. has_listed_extension decides
 * which names qualify.
 */
#include "app/services/source_files/walk.h"

#include <algorithm>
#include <vector>

#include "app/platform/files.h"
#include "app/platform/folder_listing.h"
#include "app/platform/os_error.h"
#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"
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

// `lowered_suffix` must already be lower case; only the name's bytes are lowered, so "Main.CPP"
// has tail ".CPP", which lowers to ".cpp" and matches.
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

// Lists a folder into files and folders to enter. An entry is a folder when
// it is one after links are followed; a link to a folder is left out
// altogether, because it is never entered. A link at the folder itself is
// not listed: it may have been put there since the folder was seen.
bool list_entries(const std::string& folder, const SourceWalkRules& rules, Listing& listing) {
    // The Listing is reused for every folder of the walk, so what the previous folder listed is
    // dropped first.
    listing.files.clear();
    listing.folders.clear();
    std::error_code error = files::list_folder(folder, files::FolderLink::Refuse, [&](const files::ListedEntry& entry) {
        if (entry.kind == files::ListedKind::Folder) {
            if (!is_skipped(entry.name, rules)) listing.folders.emplace_back(entry.name);
            return;
        }
        // A folder link is dropped; every other entry, including a link to a file, counts as a
        // file.
        if (entry.kind == files::ListedKind::Link && entry.link_leads_to_folder) return;
        listing.files.emplace_back(entry.name);
    });
    // A folder that cannot be listed whole still gives what it listed.
    return !error || !listing.files.empty() || !listing.folders.empty();
}

}  // namespace

OpenedSourceFile open_source_file(const std::string& path, long long size_limit) {
    using Failure = OpenedSourceFile::Failure;
    std::error_code open_error;
    files::OpenedFile opened = files::open_without_waiting(path, open_error);
    // When opening fails, the size is looked up by path. A file known to be too large gets
    // TooLarge with no text. Only a file of allowed or unknown size reports an error text.
    if (!opened.handle.is_open()) {
        std::error_code size_error;
        std::optional<std::int64_t> size = files::entry_size(path, size_error);
        if (!size) return {{}, 0, Failure::SizeUnknown, describe_os_error(error_number_of(size_error), path)};
        if (*size > size_limit) return {{}, 0, Failure::TooLarge, ""};
        return {{}, 0, Failure::NotReadable, describe_os_error(error_number_of(open_error), path)};
    }
    // The size is checked before the kind, so a 2 MiB file against a 1048576 limit is TooLarge
    // whatever it is.
    if (opened.size > size_limit) return {{}, 0, Failure::TooLarge, ""};
    if (!opened.regular) return {{}, 0, Failure::NotReadable, "not a regular file: '" + path + "'"};
    return {std::move(opened.handle), static_cast<std::size_t>(opened.size), Failure::None, ""};
}

bool has_listed_extension(std::string_view name, std::span<const std::string_view> extensions) {
    // A name with non-ASCII bytes is compared in its whole text::lower form; an ASCII name is
    // compared byte by byte without building a copy.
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
        // A folder that gives nothing is passed over, and nothing below it is reached.
        if (!list_entries(folder.path, rules, listing)) continue;
        bool go_on = true;
        for (const std::string& name : listing.files) {
            if (!rules.every_extension && !has_listed_extension(name, rules.extensions)) continue;
            path = join_path(folder.path, name);
            // At the root the name stands alone; below "src" the file "a.cpp" becomes "src/a.cpp".
            relative = folder.relative.empty() ? name : folder.relative + "/" + name;
            if (!visit(SourceFile{name, path, relative})) {
                go_on = false;
                break;
            }
        }
        // A false answer ends the whole walk, not just this folder.
        if (!go_on) return;
        // The sub-folders are pushed in reverse so they pop in listing order. With [a, b], b is
        // pushed first and a is popped next. a's own sub-folders then go on top of b, so
        // everything below a comes before b.
        for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it)
            pending.push_back({join_path(folder.path, *it),
                               folder.relative.empty() ? *it : folder.relative + "/" + *it});
    }
}

}  // namespace orindel
