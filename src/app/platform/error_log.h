#pragma once
// The program's error log ("error.log" in the program's folder).
//
// Contract: every entry is written whole under one lock and reaches the file
// before the call returns, because the process ends without a clean-up phase.
// The file is opened (and emptied) only when the first entry is written, so a
// run without errors leaves no log behind; it is readable by its owner only
// (make_owner_only, file_handle.h: mode 0600, or on Windows a DACL that
// grants the current user alone).
// Only ERROR entries reach the file; warning() and debug() exist for the
// places that log at those levels and write nothing.
//
// Texts from outside (a request's path, a page's report) cannot forge
// entries: every control character of an entry is written escaped, except
// the line breaks of the message itself, and callers put outside texts
// through one_line(). At its size limit the file is moved aside to
// "error.log.1" (replacing the one there) and a new one begins, so the log
// never holds more than twice the limit and the latest entries are always
// kept.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "app/platform/file_handle.h"

namespace orindel {

class ErrorLog {
public:
    static constexpr std::uintmax_t DEFAULT_MAX_BYTES = 10 * 1024 * 1024;

    // Deletes an old log at `path` and its older half (ignoring failure) and
    // makes `path` the destination of later entries, moved aside at `max_bytes`.
    void attach(const std::filesystem::path& path, std::uintmax_t max_bytes = DEFAULT_MAX_BYTES);

    void error(std::string_view message);
    void warning(std::string_view) {}
    void debug(std::string_view) {}

    // "%Y-%m-%d %H:%M:%S [LEVEL] message\n" with the platform's line ends.
    static std::string format_entry(std::string_view timestamp, std::string_view level,
                                    std::string_view message, bool windows_line_ends);

private:
    bool open_file();
    void rotate();

    std::mutex mutex_;
    std::filesystem::path path_;
    FileHandle file_;
    bool opened_once_ = false;
    std::uintmax_t max_bytes_ = DEFAULT_MAX_BYTES;
    std::uintmax_t written_ = 0;
};

// The process-wide log.
ErrorLog& error_log();

// `text` with every control character escaped ("\n", "\r", "\t", "\xHH"), so
// it stays on one line of the log.
std::string one_line(std::string_view text);
// A request path for a log line: one line, cut to a sane length.
std::string logged_path(std::string_view path);

}  // namespace orindel
