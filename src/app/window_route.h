#pragma once
// How the desktop program shows its pages on Windows, from what the machine
// has: the Edge web view in a window of its own (the webview library beside
// the program, which needs the Visual C++ runtime and the WebView2 runtime),
// else Microsoft Edge in app mode with a profile of the program's own, else
// the default browser. Pure rules, tested on every system; the window
// (window/window_windows.cpp) gathers the facts and tries the routes in order.
#include <map>
#include <string>
#include <vector>

namespace orindel {

enum class WindowRoute { WebView, EdgeApp, DefaultBrowser };

struct WindowRouteFacts {
    bool web_view_library_loads = false;  // the webview library and the runtime it needs are there
    std::string edge_executable;          // msedge.exe; empty when none was found
};

// The routes to try, in order; the default browser always comes last. A web
// view whose window cannot be made (no WebView2 runtime) falls to the next.
std::vector<WindowRoute> window_routes(const WindowRouteFacts& facts);

// Where msedge.exe stands in an installation, from the environment's
// ProgramFiles(x86), ProgramFiles and LOCALAPPDATA (absent ones skipped).
std::vector<std::string> edge_executable_candidates(const std::map<std::string, std::string>& environment);

// Edge in app mode: one window on `url`, no tabs or address bar, with the
// profile folder of its own (so a running Edge of the user's neither takes
// the window over nor sees the service's address).
std::vector<std::string> edge_app_argv(const std::string& edge_executable, const std::string& url,
                                       const std::string& profile_folder, int width, int height);

}  // namespace orindel
