/*
 * Holds the parts of starting programs that every system shares: a replaceable launcher behind
 * process_launcher(), shorthands that route through it, the failure texts, the search-path
 * candidate list and the shell argv. The launcher in use is an atomic pointer, null meaning the
 * system launcher. ScopedProcessLauncher swaps a replacement in and puts back whatever it
 * displaced, so nested scopes unwind in reverse order. The base open_with_default_action always
 * throws unless a launcher overrides it.
 */
#include "app/platform/process.h"

#include <atomic>
#include <cctype>
#include <cerrno>

#include "app/platform/text.h"

namespace orindel {

namespace {

// Only ScopedProcessLauncher writes this.
std::atomic<ProcessLauncher*> current_launcher{nullptr};

}  // namespace

ProcessLauncher& process_launcher() {
    ProcessLauncher* launcher = current_launcher.load();
    return launcher ? *launcher : system_process_launcher();
}

ScopedProcessLauncher::ScopedProcessLauncher(ProcessLauncher& replacement)
    : previous_(current_launcher.exchange(&replacement)) {}

ScopedProcessLauncher::~ScopedProcessLauncher() { current_launcher.store(previous_); }

ProcessResult run_process(const ProcessSpec& spec) { return process_launcher().run(spec); }

void start_process(const ProcessSpec& spec) { process_launcher().start(spec); }

void open_with_default_action(const std::string& target) { process_launcher().open_with_default_action(target); }

void ProcessLauncher::open_with_default_action(const std::string& target) {
    throw ProcessStartError("cannot open '" + target + "': the default action exists only on Windows", ENOSYS);
}

std::string start_failure_message(std::string_view program, std::string_view what_failed, std::string_view reason) {
    std::string message = "cannot start '" + std::string(program) + "': ";
    // An empty what_failed is left out entirely, with no extra ": ".
    if (!what_failed.empty()) message += std::string(what_failed) + ": ";
    return message + std::string(reason);
}

std::string early_exit_message(std::string_view program, int exit_code, std::string_view error_output) {
    std::string decoded = text::normalize_line_ends(text::decode_utf8_replacing(error_output));
    std::string_view rest = decoded;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        // The first line that is not blank after trimming becomes the message: "\n  fatal: no
        // repo\n" gives "fatal: no repo".
        std::string_view line = text::trim(rest.substr(0, end));
        if (!line.empty()) return std::string(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // Reached only when the output is empty or every line is blank.
    return "'" + std::string(program) + "' ended with exit code " + std::to_string(exit_code);
}

namespace {

// Empty items are kept, one for an empty list and one after a trailing separator: "a::b:" gives a,
// "", b, ""; callers decide what an empty item means.
std::vector<std::string_view> split_list(std::string_view list, char separator) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        std::size_t end = list.find(separator, start);
        items.push_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // An empty suffix never matches; letters are compared with std::tolower on unsigned bytes.
    if (suffix.empty() || text.size() < suffix.size()) return false;
    text = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> search_path_candidates(SystemName system, std::string_view name, std::string_view search_path,
                                                std::string_view extensions) {
    const bool windows = system == SystemName::Windows;
    const std::string_view separators = windows ? "/\\" : "/";
    // An empty name gives no candidates at all.
    if (name.empty()) return {};
    // On Windows either slash counts, so "bin\tool" is used as given.
    if (name.find_first_of(separators) != std::string_view::npos) return {std::string(name)};
    std::vector<std::string> candidates;
    if (!windows) {
        for (std::string_view folder : split_list(search_path, ':'))
            candidates.push_back(std::string(folder.empty() ? "." : folder) + "/" + std::string(name));
        return candidates;
    }
    std::vector<std::string_view> suffixes;
    for (std::string_view suffix : split_list(extensions, ';'))
        if (!suffix.empty()) suffixes.push_back(suffix);
    bool has_listed_extension = false;
    for (std::string_view suffix : suffixes) has_listed_extension |= ends_with_ignoring_case(name, suffix);
    for (std::string_view folder : split_list(search_path, ';')) {
        // On Windows an empty entry is skipped rather than read as the working folder.
        if (folder.empty()) continue;
        std::string base(folder);
        if (base.back() != '\\' && base.back() != '/') base += '\\';
        base += name;
        // Example: "tool.exe" with ".COM;.EXE" in "C:\bin" gives "C:\bin\tool.exe", then
        // "C:\bin\tool.exe.COM" and "C:\bin\tool.exe.EXE"; a plain "tool" gives only the two
        // suffixed names.
        if (has_listed_extension) candidates.push_back(base);
        for (std::string_view suffix : suffixes) candidates.push_back(base + std::string(suffix));
    }
    return candidates;
}

std::vector<std::string> shell_argv(SystemName system, std::string_view command_line) {
    // The whole command line is one argument after /c or -c, so the shell does the splitting.
    if (system == SystemName::Windows) return {"cmd.exe", "/c", std::string(command_line)};
    return {"/bin/sh", "-c", std::string(command_line)};
}

}  // namespace orindel
