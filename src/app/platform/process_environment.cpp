/*
 * Builds and reads environments held as "NAME=value" strings, matching names without regard to
 * ASCII case only on Windows. merged_environment removes every entry whose name matches an
 * addition before appending that addition, and on Windows then sorts the entries by upper-cased
 * name, keeping equal names in their order.
 */
#include "app/platform/process_environment.h"

#include <algorithm>

namespace orindel {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows compares names after turning them to capitals, so "_" (after "Z")
// sorts after every letter.
int compare_names(SystemName system, std::string_view a, std::string_view b) {
    if (system != SystemName::Windows) return a.compare(b);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        auto x = static_cast<unsigned char>(ascii_upper(a[i]));
        auto y = static_cast<unsigned char>(ascii_upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter sorts first: "PATH" before "PATHEXT".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string_view environment_entry_name(std::string_view entry) {
    // The search for '=' starts at index 1, so a leading '=' belongs to the name ("=C:=x" has the
    // name "=C:"); an entry without '=' is all name.
    return entry.substr(0, entry.find('=', entry.empty() ? 0 : 1));
}

std::vector<std::string> merged_environment(SystemName system, const std::vector<std::string>& own,
                                            const std::map<std::string, std::string>& additions) {
    std::vector<std::string> entries = own;
    for (const auto& [name, value] : additions) {
        // Every match is erased, not just the first, so duplicates go too and on Windows an
        // addition "Path" replaces "PATH".
        std::erase_if(entries, [&](const std::string& entry) {
            return compare_names(system, environment_entry_name(entry), name) == 0;
        });
        entries.push_back(name + "=" + value);
    }
    if (system == SystemName::Windows)
        std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
            return compare_names(SystemName::Windows, environment_entry_name(a), environment_entry_name(b)) < 0;
        });
    return entries;
}

std::optional<std::string> environment_value(SystemName system, const std::vector<std::string>& entries,
                                             std::string_view name) {
    for (const std::string& entry : entries) {
        std::string_view entry_name = environment_entry_name(entry);
        // Entries without '=' are skipped; the first match wins, its value being everything after
        // the '=' that ends the name.
        if (entry_name.size() < entry.size() && compare_names(system, entry_name, name) == 0)
            return entry.substr(entry_name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace orindel
