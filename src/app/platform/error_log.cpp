/*
 * Writes ERROR entries to a file that is created only when the first entry arrives, and rotates it
 * once it reaches a size limit. error() builds the entry before taking the lock: a local
 * timestamp, the message with its control characters escaped, and the platform's line ends. Under
 * mutex_ it then rotates, opens and appends. Until attach() has set a path, every entry is
 * dropped. path_, file_, opened_once_, written_ and max_bytes_ are shared by all callers and are
 * read or changed only while mutex_ is held.
 */
#include "app/platform/error_log.h"

#include <system_error>

#include "app/platform/files.h"
#include "app/platform/local_time.h"
#include "app/platform/path_text.h"
#include "app/platform/system_name.h"

namespace orindel {

namespace {

// Paths longer than this are cut, and the full byte length is added after the cut part.
constexpr size_t MAX_LOGGED_PATH_BYTES = 512;

void append_escaped(std::string& out, char c) {
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    // Two lowercase hex digits, high nibble first: byte 0x7f becomes "\x7f".
    static constexpr char hex[] = "0123456789abcdef";
    unsigned char byte = static_cast<unsigned char>(c);
    out += "\\x";
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 15]);
}

bool is_control(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up do not count, so UTF-8 multi-byte characters pass through unchanged.
    return byte < 0x20 || byte == 0x7f;
}

// Escapes control characters, keeping line breaks when `keep_line_breaks`.
std::string escaped(std::string_view text, bool keep_line_breaks) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only '\n' is ever kept, so '\r' in a message is still escaped.
        if (is_control(c) && !(keep_line_breaks && c == '\n')) append_escaped(out, c);
        else out.push_back(c);
    }
    return out;
}

std::filesystem::path older_half_of(const std::filesystem::path& path) {
    std::filesystem::path older = path;
    // path's += appends to the file name itself, with no separator: "error.log" becomes
    // "error.log.1".
    older += ".1";
    return older;
}

}  // namespace

std::string one_line(std::string_view text) { return escaped(text, false); }

std::string logged_path(std::string_view path) {
    if (path.size() <= MAX_LOGGED_PATH_BYTES) return one_line(path);
    size_t cut = MAX_LOGGED_PATH_BYTES;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
    // A 600-byte path gives its first 512 bytes, escaped, followed by "...(600 bytes)".
    return one_line(path.substr(0, cut)) + "...(" + std::to_string(path.size()) + " bytes)";
}

void ErrorLog::attach(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(older_half_of(path), ignored);
    path_ = path;
    file_.close();
    // With opened_once_ false, the next open_file() empties the file at the new path.
    opened_once_ = false;
    max_bytes_ = max_bytes;
    written_ = 0;
}

std::string ErrorLog::format_entry(std::string_view timestamp, std::string_view level,
                                   std::string_view message, bool windows_line_ends) {
    std::string entry;
    // The 8 extra bytes cover " [", "] " and the final '\n'.
    entry.reserve(timestamp.size() + level.size() + message.size() + 8);
    entry.append(timestamp).append(" [").append(level).append("] ");
    entry.append(message);
    entry.push_back('\n');
    if (!windows_line_ends) return entry;
    std::string translated;
    translated.reserve(entry.size() + 16);
    // Every '\n' gets a '\r' before it, the message's own included: "a\nb\n" becomes "a\r\nb\r\n".
    for (char c : entry) {
        if (c == '\n') translated.push_back('\r');
        translated.push_back(c);
    }
    return translated;
}

bool ErrorLog::open_file() {
    // The first entry empties whatever survived the deletion at start;
    // after a failed open the entry is lost and the next one tries again.
    file_ = files::open_owner_only_for_appending(path_text(path_), !opened_once_);
    if (!file_.is_open()) return false;
    // The count restarts only when the open emptied the file.
    if (!opened_once_) written_ = 0;
    opened_once_ = true;
    return true;
}

void ErrorLog::rotate() {
    file_.close();
    std::error_code ignored;
    // A failed rename is ignored. Because opened_once_ becomes false, the next open empties the
    // current file anyway.
    std::filesystem::rename(path_, older_half_of(path_), ignored);
    opened_once_ = false;  // the next open starts an empty file
}

void ErrorLog::error(std::string_view message) {
    // Formatting happens before the lock, so the lock covers only the file work.
    bool windows = current_system() == SystemName::Windows;
    std::string entry = format_entry(local_time_now(), "ERROR", escaped(message, true), windows);
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    // The written_ > 0 test lets an entry larger than the limit go into a fresh file instead of
    // rotating an empty one. With a limit of 100 and 90 bytes written, a 20-byte entry rotates
    // first.
    if (file_.is_open() && written_ > 0 && written_ + entry.size() > max_bytes_) rotate();
    // If the open fails, the entry is dropped; the next call tries again.
    if (!file_.is_open() && !open_file()) return;
    // Written straight to the file (no stream buffer): on disk's way before
    // the call returns.
    append_all(file_, entry);
    // This counts the bytes of the translated entry, so the '\r's added on Windows are included.
    written_ += entry.size();
}

ErrorLog& error_log() {
    // A function-local static is built on the first call, and C++ makes that first construction
    // thread-safe.
    static ErrorLog log;
    return log;
}

}  // namespace orindel
