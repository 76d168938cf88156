#include "app/routes.h"

#include "app/endpoints/explore.h"
#include "app/endpoints/export_notebook.h"
#include "app/endpoints/file_content.h"
#include "app/endpoints/file_management.h"
#include "app/endpoints/fix.h"
#include "app/endpoints/frontend_log.h"
#include "app/endpoints/git_commit.h"
#include "app/endpoints/git_history_and_show.h"
#include "app/endpoints/grep.h"
#include "app/endpoints/init_state.h"
#include "app/endpoints/launch.h"
#include "app/endpoints/model_lists.h"
#include "app/endpoints/pages.h"
#include "app/endpoints/review.h"
#include "app/endpoints/settings.h"

namespace orindel {

// In the order of the route table; each endpoint's module is added here as it
// is built.
void register_routes(Router& router, const ProgramState& state) {
    // Each endpoint gets the one state built at start-up.
    auto add = [&](const char* method, const char* path, const char* name, Endpoint endpoint) {
        router.add(method, path, name,
                   [&state, endpoint](const httplib::Request& req, httplib::Response& res) { endpoint(state, req, res); });
    };
    add("GET", "/", "read_root", read_root);
    add("GET", "/favicon.ico", "favicon", favicon);
    add("GET", "/api/gemini_models", "get_gemini_models", get_gemini_models);
    add("GET", "/api/openai_models", "get_openai_models", get_openai_models);
    add("GET", "/api/settings", "load_settings", load_settings);
    add("POST", "/api/settings", "save_settings", save_settings);
    add("POST", "/api/review", "review_code", review_code);
    add("GET", "/api/init_state", "api_init_state", api_init_state);
    add("GET", "/api/explore", "explore_path", explore_path);
    add("GET", "/api/load", "load_code", load_code);
    add("POST", "/api/save", "save_code", save_code);
    add("GET", "/api/image", "api_get_image", api_get_image);
    add("POST", "/api/fix", "fix_code", fix_code);
    add("POST", "/api/file/open-vscode", "api_open_vscode", api_open_vscode);
    add("POST", "/api/file/rename", "api_rename_file", api_rename_file);
    add("POST", "/api/file/create", "api_create_file", api_create_file);
    add("POST", "/api/file/delete", "api_delete_file", api_delete_file);
    add("POST", "/api/file/copy", "api_copy_file", api_copy_file);
    add("GET", "/api/open-terminal", "api_open_terminal", api_open_terminal);
    add("POST", "/api/file/run-terminal", "api_run_terminal", api_run_terminal);
    add("POST", "/api/file/open-browser", "api_open_browser", api_open_browser);
    add("POST", "/api/file/open-paint", "api_open_paint", api_open_paint);
    add("GET", "/api/open-explorer", "api_open_explorer", api_open_explorer);
    add("GET", "/api/git/history", "git_history", git_history);
    add("GET", "/api/git-show", "git_show", git_show);
    add("POST", "/api/git/commit", "api_git_commit", api_git_commit);
    add("POST", "/api/git/init", "api_git_init", api_git_init);
    add("GET", "/api/grep", "api_grep", api_grep);
    add("POST", "/api/export_notebook", "api_export_notebook", api_export_notebook);
    add("POST", "/api/log/error", "log_frontend_error", log_frontend_error);
}

}  // namespace orindel
