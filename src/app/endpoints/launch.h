#pragma once
// The desktop launchers: a terminal window, the file browser, a web browser
// (or whatever the system associates with a target), VS Code and the paint
// tool on a path, and a script run in a new terminal window. Each resolves
// and checks its path first, starts one outside program (services/launch
// says which on each system) without waiting for its end, and answers
// success once the start has succeeded and the program has not failed at
// once (start_launch_watched). A failed start whose answer has a fixed text
// carries the failure's own text in the added member "reason".
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/open-terminal?path=: a terminal in the folder (a file's folder).
void api_open_terminal(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /api/open-explorer?path=: the path opened with its associated program.
void api_open_explorer(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/open-browser (OpenBrowserPayload): an address (text that
// begins with "http") unchanged, or an existing path, opened with its
// associated program. 403 while ALLOW_OPEN_BROWSER is off.
void api_open_browser(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/open-vscode (SavePayload, only `filepath` used).
void api_open_vscode(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/open-paint (RunTerminalPayload): brushwyn.exe beside the
// program, started on the file.
void api_open_paint(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/run-terminal (RunTerminalPayload): the script run by the
// interpreter of its extension in a new terminal window that stays open.
// 403 while ALLOW_RUN_TERMINAL is off.
void api_run_terminal(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
