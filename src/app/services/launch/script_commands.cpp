/*
 * Picks the interpreter for a script from its lower-cased extension and wraps the resulting words
 * in a terminal command that runs them in the script's folder.
 */
#include "app/services/launch/script_commands.h"

#include "app/platform/text.h"
#include "app/services/launch/terminal_commands.h"

namespace orindel {

std::string script_extension(std::string_view file_name) {
    // For example, "..py" gives first 2 and last dot 1, which lies before first, so the result is
    // empty. "a.tar.PY" gives ".py".
    std::size_t first = file_name.find_first_not_of('.');
    if (first == std::string_view::npos) return {};
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot < first) return {};
    return text::lower(file_name.substr(dot));
}

std::vector<std::string> script_words(SystemName system, const std::string& file_name) {
    const bool windows = system == SystemName::Windows;
    const std::string here = windows ? ".\\" : "./";
    const std::string name = file_name.starts_with('-') ? here + file_name : file_name;
    const std::string extension = script_extension(file_name);
    if (extension == ".py") return {windows ? "python" : "python3", name};
    // On Windows a batch file runs by its name alone. Elsewhere "./" is always put in front, so
    // the leading "-" case needs nothing more there.
    if (extension == ".bat" || extension == ".cmd") return {windows ? name : here + file_name};
    if (extension == ".sh") return {"bash", name};
    if (extension == ".js") return {"node", name};
    throw UnsupportedScriptError();
}

LaunchCommand run_script_command(SystemName system, const std::string& folder, const std::string& file_name) {
    return terminal_with_command(system, folder, script_words(system, file_name));
}

}  // namespace orindel
