#pragma once
// The program's error log ("error.log" in the program's folder).
//
// Contract: every entry is written whole under one lock and reaches the file
// before the call returns, because the process ends without a clean-up phase.
// The file is opened (and emptied) only when the first entry is written, so a
// run without errors leaves no log behind. Only ERROR entries reach the file;
// warning() and debug() exist for the places that log at those levels and
// write nothing.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace orindel {

class ErrorLog {
public:
    // Deletes an old log at `path` (ignoring failure) and makes `path` the
    // destination of later entries.
    void attach(const std::filesystem::path& path);

    void error(std::string_view message);
    void warning(std::string_view) {}
    void debug(std::string_view) {}

    // "%Y-%m-%d %H:%M:%S [LEVEL] message\n" with the platform's line ends.
    static std::string format_entry(std::string_view timestamp, std::string_view level,
                                    std::string_view message, bool windows_line_ends);

private:
    std::mutex mutex_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool opened_once_ = false;
};

// The process-wide log.
ErrorLog& error_log();

}  // namespace orindel
