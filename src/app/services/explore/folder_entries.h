#pragma once
// The entries of one folder as the listing shows them: the skip list left
// out, folders before files, each group sorted by the fully lower-cased name
// (by code point; stable, so names equal once lower-cased keep the order of
// the directory listing).
#include <string>
#include <vector>

namespace orindel {

struct FolderEntry {
    std::string name;
    bool is_folder = false;  // a folder, or a link to one
};

// Names left out wherever they appear, as files or folders; the tool folder
// name (when not empty) is left out too, and so are the program's own
// temporary files (a save at work, or one a crash cut short).
bool is_skipped_entry(const std::string& name, const std::string& tool_folder_name);

// Throws std::system_error when the folder cannot be read.
std::vector<FolderEntry> read_folder_entries(const std::string& folder, const std::string& tool_folder_name);

// Folders first, then by lower-cased name; stable.
void sort_folder_entries(std::vector<FolderEntry>& entries);

}  // namespace orindel
