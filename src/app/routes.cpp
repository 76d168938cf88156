/*
 * Connects each endpoint function to the router under its method, path and name. add wraps an
 * endpoint in a lambda that captures the shared ProgramState by reference and the endpoint by
 * value, so every request hands that state to the endpoint. register_container_routes adds the
 * container endpoints and register_routes adds the rest. build_program calls both with the
 * Program's own state, which lives as long as the service and its router.
 */
#include "app/routes.h"

#include "app/endpoints/docker_control.h"
#include "app/endpoints/docker_projects.h"
#include "app/endpoints/explore.h"
#include "app/endpoints/export_notebook.h"
#include "app/endpoints/file_content.h"
#include "app/endpoints/file_management.h"
#include "app/endpoints/fix.h"
#include "app/endpoints/frontend_log.h"
#include "app/endpoints/git_branch.h"
#include "app/endpoints/git_commit.h"
#include "app/endpoints/git_history_and_show.h"
#include "app/endpoints/grep.h"
#include "app/endpoints/project_files.h"
#include "app/endpoints/init_state.h"
#include "app/endpoints/launch.h"
#include "app/endpoints/model_lists.h"
#include "app/endpoints/pages.h"
#include "app/endpoints/review.h"
#include "app/endpoints/settings.h"

namespace orindel {

namespace {

// Each endpoint gets the one state built at start-up.
void add(Router& router, const ProgramState& state, const char* method, const char* path, const char* name,
         Endpoint endpoint) {
    // The state is captured by reference, so it must outlive the router. Program keeps both
    // together on the heap, so that address stays valid for every request.
    router.add(method, path, name,
               [&state, endpoint](const httplib::Request& req, httplib::Response& res) { endpoint(state, req, res); });
}

}  // namespace

// In the order of the route table; each endpoint's module is added here as it
// is built.
void register_container_routes(Router& router, const ProgramState& state) {
    // Several container routes share a path with different methods, such as GET, POST and DELETE
    // on /api/docker/projects, and each is registered separately under its own name.
    add(router, state, "GET", "/api/docker/status", "get_docker_status", get_docker_status);
    add(router, state, "GET", "/api/docker/projects", "api_get_docker_projects", api_get_docker_projects);
    add(router, state, "POST", "/api/docker/projects", "api_save_docker_project", api_save_docker_project);
    add(router, state, "DELETE", "/api/docker/projects", "api_delete_docker_project", api_delete_docker_project);
    add(router, state, "POST", "/api/docker/action", "api_docker_action", api_docker_action);
    add(router, state, "GET", "/api/docker/check-daemon", "check_docker_daemon", check_docker_daemon);
    add(router, state, "POST", "/api/docker/launch", "launch_docker_desktop", launch_docker_desktop);
}

void register_routes(Router& router, const ProgramState& state) {
    // Each route's name is the endpoint function's own name, passed as text beside it.
    add(router, state, "GET", "/", "read_root", read_root);
    add(router, state, "GET", "/favicon.ico", "favicon", favicon);
    add(router, state, "GET", "/api/gemini_models", "get_gemini_models", get_gemini_models);
    add(router, state, "GET", "/api/openai_models", "get_openai_models", get_openai_models);
    // GET and POST on /api/settings are two separate routes on one path, one per method.
    add(router, state, "GET", "/api/settings", "load_settings", load_settings);
    add(router, state, "POST", "/api/settings", "save_settings", save_settings);
    add(router, state, "POST", "/api/review", "review_code", review_code);
    add(router, state, "GET", "/api/init_state", "api_init_state", api_init_state);
    add(router, state, "GET", "/api/explore", "explore_path", explore_path);
    add(router, state, "GET", "/api/load", "load_code", load_code);
    add(router, state, "POST", "/api/save", "save_code", save_code);
    add(router, state, "GET", "/api/image", "api_get_image", api_get_image);
    add(router, state, "POST", "/api/fix", "fix_code", fix_code);
    // Routes under /api/file/ all use POST, while /api/open-terminal and /api/open-explorer sit
    // outside that prefix and use GET.
    add(router, state, "POST", "/api/file/open-vscode", "api_open_vscode", api_open_vscode);
    add(router, state, "POST", "/api/file/rename", "api_rename_file", api_rename_file);
    add(router, state, "POST", "/api/file/create", "api_create_file", api_create_file);
    add(router, state, "POST", "/api/file/delete", "api_delete_file", api_delete_file);
    add(router, state, "POST", "/api/file/copy", "api_copy_file", api_copy_file);
    add(router, state, "GET", "/api/open-terminal", "api_open_terminal", api_open_terminal);
    add(router, state, "POST", "/api/file/run-terminal", "api_run_terminal", api_run_terminal);
    add(router, state, "POST", "/api/file/open-browser", "api_open_browser", api_open_browser);
    add(router, state, "POST", "/api/file/open-paint", "api_open_paint", api_open_paint);
    add(router, state, "GET", "/api/open-explorer", "api_open_explorer", api_open_explorer);
    // Git routes mix /api/git/ paths with /api/git-show, so a client must use each path exactly as
    // registered here.
    add(router, state, "GET", "/api/git/history", "git_history", git_history);
    add(router, state, "GET", "/api/git-show", "git_show", git_show);
    add(router, state, "POST", "/api/git/commit", "api_git_commit", api_git_commit);
    add(router, state, "POST", "/api/git/init", "api_git_init", api_git_init);
    add(router, state, "GET", "/api/git/branch", "git_branch", git_branch);
    add(router, state, "GET", "/api/git/staged", "git_staged", git_staged);
    add(router, state, "GET", "/api/grep", "api_grep", api_grep);
    add(router, state, "GET", "/api/files", "api_project_files", api_project_files);
    add(router, state, "POST", "/api/export_notebook", "api_export_notebook", api_export_notebook);
    add(router, state, "POST", "/api/log/error", "log_frontend_error", log_frontend_error);
}

}  // namespace orindel
