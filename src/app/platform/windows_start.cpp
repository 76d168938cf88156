/*
 * Chooses the program and command line that start a process on Windows. A command line given as a
 * whole is passed on unchanged, an ordinary program gets its arguments quoted by crt_command_line,
 * and a batch file is run through the command processor with cmd_command_line quoting. A NUL in
 * any text, or a batch argument that cmd quoting rejects, ends in a ProcessStartError with EINVAL.
 */
#include "app/platform/windows_start.h"

#include <cerrno>

#include "app/platform/shell_quote.h"
#include "app/platform/text.h"
#include "app/platform/windows_path.h"

namespace orindel {

namespace {

[[noreturn]] void refuse(const ProcessSpec& spec, std::string_view reason) {
    throw ProcessStartError(start_failure_message(spec.argv.empty() ? "" : spec.argv[0], "", reason), EINVAL);
}

}  // namespace

bool is_batch_file(std::string_view path) {
    // The suffixes are ASCII, so ASCII lower-casing is enough: "RUN.CMD" and "run.Bat" both match.
    const std::string lowered = text::ascii_lower(path);
    return lowered.ends_with(".bat") || lowered.ends_with(".cmd");
}

std::string program_path_in(std::string_view working_dir, std::string_view program) {
    // Only a relative program under an absolute working folder is resolved against it; otherwise
    // the program text is returned as given.
    if (working_dir.empty() || !windows_path::is_absolute(working_dir) || windows_path::is_absolute(program))
        return std::string(program);
    return windows_path::resolve_text(working_dir, program);
}

WindowsStart windows_start_for(const ProcessSpec& spec, const std::string& program,
                               const std::string& command_processor) {
    auto holds_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
    if (!spec.windows_command_line.empty()) {
        if (holds_nul(spec.windows_command_line)) refuse(spec, "the command line holds a NUL character");
        return {program, spec.windows_command_line};
    }
    for (const std::string& word : spec.argv)
        if (holds_nul(word)) refuse(spec, "an argument holds a NUL character");
    if (!is_batch_file(program)) return {program, crt_command_line(spec.argv)};
    std::vector<std::string> words = spec.argv;
    // The resolved program takes the place of the first word, so the command processor runs that
    // same file.
    words[0] = program;
    try {
        // With /s, cmd removes the outer pair of quotes and runs the quoted line inside it as it
        // stands.
        return {command_processor, "cmd.exe /d /v:off /s /c \"" + cmd_command_line(words) + "\""};
    } catch (const CmdQuotingError&) {
        refuse(spec, "a batch file cannot be given an argument that holds a double quote or a line break");
    }
}

}  // namespace orindel
