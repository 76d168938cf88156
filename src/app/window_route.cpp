/*
 * Pure rules for showing the pages on Windows: which routes to try in which order, where
 * msedge.exe may stand, and Edge's app-mode arguments. None of these functions touches the system.
 */
#include "app/window_route.h"

namespace orindel {

std::vector<WindowRoute> window_routes(const WindowRouteFacts& facts) {
    std::vector<WindowRoute> routes;
    // The web view comes first whenever its library loads; a route that then fails is left to the
    // caller to skip.
    if (facts.web_view_library_loads) routes.push_back(WindowRoute::WebView);
    if (!facts.edge_executable.empty()) routes.push_back(WindowRoute::EdgeApp);
    routes.push_back(WindowRoute::DefaultBrowser);
    return routes;
}

std::vector<std::string> edge_executable_candidates(const std::map<std::string, std::string>& environment) {
    std::vector<std::string> candidates;
    for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
        auto found = environment.find(variable);
        // An absent or empty variable adds no candidate, so the list holds zero to three paths in
        // the order shown.
        if (found == environment.end() || found->second.empty()) continue;
        std::string folder = found->second;
        // For example, "C:\Program Files" becomes "C:\Program
        // Files\Microsoft\Edge\Application\msedge.exe"; a folder already ending in either
        // separator gets no second one.
        if (folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
        candidates.push_back(folder + "Microsoft\\Edge\\Application\\msedge.exe");
    }
    return candidates;
}

std::vector<std::string> edge_app_argv(const std::string& edge_executable, const std::string& url,
                                       const std::string& profile_folder, int width, int height) {
    // Each option is a separate argv element, so a URL or profile folder containing spaces needs
    // no quoting here.
    return {edge_executable,
            "--app=" + url,
            "--user-data-dir=" + profile_folder,
            "--window-size=" + std::to_string(width) + "," + std::to_string(height),
            "--no-first-run",
            "--no-default-browser-check"};
}

}  // namespace orindel
