/*
 * Works out how Docker Desktop is started: on Windows the percent references in each install
 * location are expanded through the given lookup, the first path the exists test accepts is
 * started directly, and otherwise cmd.exe's start command is used; macOS uses open, and other
 * systems get nothing.
 */
#include "app/services/docker/desktop_start.h"

namespace orindel {

std::string expand_percent_variables(std::string_view text, const VariableLookup& variable) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('%', at);
        // A lone % with no partner ends the scan, so it and everything after it are copied as they
        // stand; for example, "50% off" comes back whole.
        std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        std::string name(text.substr(open + 1, close - open - 1));
        // The pair %% has an empty name, is never looked up and stays as %%. For example, "%A%\x"
        // with A set to C gives "C\x".
        std::optional<std::string> value = name.empty() ? std::nullopt : variable(name);
        out += value ? *value : "%" + name + "%";
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

std::optional<DesktopStart> docker_desktop_start(SystemName system, const VariableLookup& variable,
                                                 const ExistsTest& exists) {
    switch (system) {
    case SystemName::Windows: {
        for (std::string_view location : DOCKER_DESKTOP_LOCATIONS) {
            std::string path = expand_percent_variables(location, variable);
            if (exists(path)) return DesktopStart{{.argv = {path}}, "Docker Desktop の起動を開始しました。"};
        }
        // cmd.exe reads its own command line; the first quoted text after
        // start is the window title.
        return DesktopStart{{.argv = {"cmd.exe", "/c", "start", "", "Docker Desktop"},
                             .command_line = R"(cmd.exe /c start "" "Docker Desktop")"},
                            "Docker Desktop の起動を要求しました。"};
    }
    case SystemName::Darwin:
        return DesktopStart{{.argv = {"open", "-a", "Docker"}}, "Docker を起動しました。"};
    case SystemName::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace orindel
