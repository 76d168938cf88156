#include "app/platform/error_log.h"

#include <cstdio>
#include <system_error>

#include "app/platform/local_time.h"
#include "app/platform/system_name.h"

namespace orindel {

void ErrorLog::attach(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    path_ = path;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    opened_once_ = false;
}

std::string ErrorLog::format_entry(std::string_view timestamp, std::string_view level,
                                   std::string_view message, bool windows_line_ends) {
    std::string entry;
    entry.reserve(timestamp.size() + level.size() + message.size() + 8);
    entry.append(timestamp).append(" [").append(level).append("] ");
    entry.append(message);
    entry.push_back('\n');
    if (!windows_line_ends) return entry;
    std::string translated;
    translated.reserve(entry.size() + 16);
    for (char c : entry) {
        if (c == '\n') translated.push_back('\r');
        translated.push_back(c);
    }
    return translated;
}

void ErrorLog::error(std::string_view message) {
    std::string entry = format_entry(local_time_now(), "ERROR", message,
                                     current_system() == SystemName::Windows);
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    if (!file_) {
        // The first entry empties whatever survived the deletion at start;
        // after a failed open the entry is lost and the next one tries again.
        file_ = std::fopen(path_.c_str(), opened_once_ ? "ab" : "wb");
        if (!file_) return;
        opened_once_ = true;
    }
    std::fwrite(entry.data(), 1, entry.size(), file_);
    std::fflush(file_);
}

ErrorLog& error_log() {
    static ErrorLog log;
    return log;
}

}  // namespace orindel
