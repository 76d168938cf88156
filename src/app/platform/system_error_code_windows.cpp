/*
 * Wraps GetLastError codes in a category whose messages come from FormatMessageW and whose default
 * conditions map common codes to generic errc values. error_number_of reads an errno number off
 * any code: generic conditions give their value, and everything else gives EIO. The category is a
 * single function-local static instance.
 */
#include "app/platform/system_error_code.h"

#include <windows.h>

#include <cerrno>

#include <string>

#include "app/platform/utf16.h"
#include "app/platform/windows_error_category.h"

namespace orindel {

namespace {

// The generic condition of each common Windows code. Codes not listed stay
// in their own category (a caller's errc test then simply does not match).
std::errc generic_condition_of(DWORD code, bool& known) {
    // It is set before the switch, so every listed case leaves it true and only the default clears
    // it.
    known = true;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return std::errc::no_such_file_or_directory;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD: return std::errc::permission_denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
        // Failures to replace one file with another are grouped with sharing and lock conflicts as
        // busy.
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: return std::errc::device_or_resource_busy;
        case ERROR_NOT_SAME_DEVICE: return std::errc::cross_device_link;
        case ERROR_DIR_NOT_EMPTY: return std::errc::directory_not_empty;
        case ERROR_DIRECTORY: return std::errc::not_a_directory;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return std::errc::no_space_on_device;
        case ERROR_FILE_TOO_LARGE: return std::errc::file_too_large;
        case ERROR_FILENAME_EXCED_RANGE: return std::errc::filename_too_long;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK: return std::errc::invalid_argument;
        case ERROR_INVALID_HANDLE: return std::errc::bad_file_descriptor;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return std::errc::not_enough_memory;
        case ERROR_TOO_MANY_OPEN_FILES: return std::errc::too_many_files_open;
        case ERROR_NOT_SUPPORTED:
        case ERROR_CALL_NOT_IMPLEMENTED:
        case ERROR_INVALID_FUNCTION: return std::errc::not_supported;
        case ERROR_CANT_RESOLVE_FILENAME: return std::errc::too_many_symbolic_link_levels;
        case ERROR_OPERATION_ABORTED: return std::errc::operation_canceled;
        // The empty errc is only a placeholder, so callers test `known` rather than the returned
        // value.
        default: known = false; return std::errc{};
    }
}

class WindowsErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text and stores its address
        // through the pointer argument, hence the cast of &text. The text must be released with
        // LocalFree.
        DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
            0, nullptr);
        // A code the system has no text for gets its number instead, such as "Windows error
        // 12345".
        if (length == 0 || !text) return "Windows error " + std::to_string(code);
        std::string message = text::utf8_from_wide(std::wstring_view(text, length));
        ::LocalFree(text);
        // The system's texts end with a line break, sometimes after a period.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
        // Only one period is dropped, after the trailing blanks and breaks: "text.\r\n" becomes
        // "text".
        if (message.ends_with('.')) message.pop_back();
        return message;
    }

    std::error_condition default_error_condition(int code) const noexcept override {
        bool known = false;
        std::errc generic = generic_condition_of(static_cast<DWORD>(code), known);
        if (known) return std::make_error_condition(generic);
        // An unlisted code keeps this category, so it compares equal to no errc value.
        return {code, *this};
    }
};

}  // namespace

const std::error_category& windows_error_category() {
    // Error categories are compared by address, so every code must refer to this one object.
    static const WindowsErrorCategory category;
    return category;
}

std::error_code last_system_error() { return windows_error(::GetLastError()); }

int error_number_of(const std::error_code& code) {
    std::error_condition condition = code.default_error_condition();
    // For example, ERROR_PATH_NOT_FOUND maps to no_such_file_or_directory and gives ENOENT, while
    // an unlisted code gives EIO.
    return condition.category() == std::generic_category() ? condition.value() : EIO;
}

}  // namespace orindel
