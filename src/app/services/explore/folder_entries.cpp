/*
 * Lists one folder through files::list_folder, leaving out skipped names and marking links that
 * lead to folders as folders. read_folder_entries returns the entries in listing order and throws
 * when listing fails. sort_folder_entries is a separate step that the caller applies afterwards.
 */
#include "app/services/explore/folder_entries.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "app/platform/folder_listing.h"
#include "app/platform/former_copy.h"
#include "app/platform/temporary_files.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr std::array<std::string_view, 4> SKIPPED_NAMES = {".git", "__pycache__", "vendor", "node_modules"};

}  // namespace

bool is_skipped_entry(const std::string& name, const std::string& tool_folder_name) {
    // The empty check stops an empty tool_folder_name from matching anything.
    if (!tool_folder_name.empty() && name == tool_folder_name) return true;
    if (files::is_own_temporary_name(name) || files::is_former_copy_name(name)) return true;
    // Matching is exact and case-sensitive, so "Vendor" and "Node_Modules" are kept.
    return std::find(SKIPPED_NAMES.begin(), SKIPPED_NAMES.end(), name) != SKIPPED_NAMES.end();
}

std::vector<FolderEntry> read_folder_entries(const std::string& folder, const std::string& tool_folder_name) {
    std::vector<FolderEntry> entries;
    // A link counts as a folder when it leads to one (a broken link is a file).
    std::error_code error = files::list_folder(folder, files::FolderLink::Follow, [&](const files::ListedEntry& entry) {
        std::string name(entry.name);
        if (is_skipped_entry(name, tool_folder_name)) return;
        bool is_folder = entry.kind == files::ListedKind::Folder ||
                         (entry.kind == files::ListedKind::Link && entry.link_leads_to_folder);
        entries.push_back({std::move(name), is_folder});
    });
    if (error) throw std::system_error(error, "cannot list the folder");
    return entries;
}

void sort_folder_entries(std::vector<FolderEntry>& entries) {
    struct Keyed {
        std::string key;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    // Each key is lowered once, before sorting, rather than in every comparison. The entries are
    // moved out here and are only valid again after the final loop writes them back.
    for (FolderEntry& entry : entries) keyed.push_back({text::lower(entry.name), std::move(entry)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Folders sort before files. Within a group the lowered keys compare byte by byte:
        // "Readme" and "api" give keys "readme" and "api", so api comes first.
        if (a.entry.is_folder != b.entry.is_folder) return a.entry.is_folder;
        return a.key < b.key;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

}  // namespace orindel
