/*
 * Turns the command-line arguments into the start target and works out what the pages show first.
 * resolve_startup_target first tries all arguments joined by single spaces, then each argument
 * alone. Each candidate has blanks and quotes stripped and is tested for existence relative to the
 * working folder; the first one found is returned in absolute_form. compute_init_state then picks
 * the folder to show: the target itself when it exists but is not a regular file, its parent when
 * it is a file, otherwise the tool or base folder depending on the run kind.
 */
#include "app/startup.h"

#include "app/http/socket.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/platform/path_text.h"

namespace orindel {

namespace fs = std::filesystem;

namespace {

// Strips blanks (the space only) and both kinds of quote, in any mix.
std::string_view strip_blanks_and_quotes(std::string_view text) {
    auto strippable = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!text.empty() && strippable(text.front())) text.remove_prefix(1);
    while (!text.empty() && strippable(text.back())) text.remove_suffix(1);
    return text;
}

bool exists_under(std::string_view candidate, const fs::path& working_dir) {
    // An empty candidate, or one with an embedded NUL byte, is refused before any path is built
    // from it.
    if (candidate.empty() || candidate.find('\0') != std::string_view::npos) return false;
    fs::path path = path_from_text(candidate);
    if (path.is_relative()) path = working_dir / path;
    return files::exists_following_links(path_text(path));
}

}  // namespace

std::string absolute_form(std::string_view path, const fs::path& working_dir) {
    fs::path joined = path_from_text(path);
    if (joined.is_relative()) joined = working_dir / joined;
    std::string text = path_text(joined.lexically_normal());
    // For example, "/home/u/docs/" becomes "/home/u/docs", while the root "/" keeps its slash
    // because its size is 1.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return to_forward_slashes(text);
}

std::string resolve_startup_target(const std::vector<std::string>& arguments,
                                   const fs::path& working_dir) {
    if (arguments.empty()) return "";
    // A path with blanks may reach the program split into several arguments.
    std::string joined;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined.push_back(' ');
        joined += arguments[i];
    }
    // For example, the arguments "My" and "Docs" join to "My Docs", which is tried before "My" and
    // "Docs" alone.
    std::string_view whole = strip_blanks_and_quotes(joined);
    if (exists_under(whole, working_dir)) return absolute_form(whole, working_dir);

    for (const std::string& argument : arguments) {
        std::string_view candidate = strip_blanks_and_quotes(argument);
        if (exists_under(candidate, working_dir)) return absolute_form(candidate, working_dir);
    }
    return "";
}

int get_free_port() {
    Socket probe = listen_on_loopback(0);
    // Port 0 lets the system choose the port, which is then read back from the bound socket.
    return probe.is_open() ? local_port(probe.handle()) : -1;
}

InitState compute_init_state(const std::string& startup_target, RunKind run_kind,
                             const std::string& tool_dir, const std::string& base_dir) {
    files::EntryKind kind = startup_target.empty() ? files::EntryKind::Missing : files::kind_of(startup_target);
    if (kind != files::EntryKind::Missing) {
        if (kind != files::EntryKind::RegularFile) return {startup_target, ""};
        size_t slash = startup_target.rfind('/');
        // For example, "/home/u/a.txt" gives "/home/u", "/a.txt" gives "/" and "C:/a.txt" gives
        // "C:/", so a root keeps its slash; a name with no slash serves as its own folder.
        std::string folder = slash == std::string::npos ? startup_target
                             : slash == 0 || startup_target[slash - 1] == ':'
                                 ? startup_target.substr(0, slash + 1)
                                 : startup_target.substr(0, slash);
        return {folder, startup_target};
    }
    // No existing target: a packaged run falls back to the base folder, any other run to the tool
    // folder.
    const std::string& fallback = run_kind == RunKind::Packaged ? base_dir : tool_dir;
    return {to_forward_slashes(fallback), ""};
}

}  // namespace orindel
