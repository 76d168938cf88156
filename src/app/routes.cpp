#include "app/routes.h"

#include "app/endpoints/docker_control.h"
#include "app/endpoints/docker_projects.h"
#include "app/endpoints/explore.h"
#include "app/endpoints/export_notebook.h"
#include "app/endpoints/file_content.h"
#include "app/endpoints/file_management.h"
#include "app/endpoints/fix.h"
#include "app/endpoints/frontend_log.h"
#include "app/endpoints/git_commit.h"
#include "app/endpoints/git_history_and_show.h"
#include "app/endpoints/init_state.h"
#include "app/endpoints/launch.h"
#include "app/endpoints/model_lists.h"
#include "app/endpoints/pages.h"
#include "app/endpoints/review.h"
#include "app/endpoints/settings.h"
#include "app/endpoints/grep.h"

namespace orindel {

// In the order of the route table; each endpoint's module is added here as it
// is built.
void register_container_routes(Router& router) {
    router.add("GET", "/api/docker/status", "get_docker_status", get_docker_status);
    router.add("GET", "/api/docker/projects", "api_get_docker_projects", api_get_docker_projects);
    router.add("POST", "/api/docker/projects", "api_save_docker_project", api_save_docker_project);
    router.add("DELETE", "/api/docker/projects", "api_delete_docker_project", api_delete_docker_project);
    router.add("POST", "/api/docker/action", "api_docker_action", api_docker_action);
    router.add("GET", "/api/docker/check-daemon", "check_docker_daemon", check_docker_daemon);
    router.add("POST", "/api/docker/launch", "launch_docker_desktop", launch_docker_desktop);
}

void register_routes(Router& router) {
    router.add("GET", "/", "read_root", read_root);
    router.add("GET", "/favicon.ico", "favicon", favicon);
    router.add("GET", "/api/gemini_models", "get_gemini_models", get_gemini_models);
    router.add("GET", "/api/openai_models", "get_openai_models", get_openai_models);
    router.add("GET", "/api/settings", "load_settings", load_settings);
    router.add("POST", "/api/settings", "save_settings", save_settings);
    router.add("POST", "/api/review", "review_code", review_code);
    router.add("GET", "/api/init_state", "api_init_state", api_init_state);
    router.add("GET", "/api/explore", "explore_path", explore_path);
    router.add("GET", "/api/load", "load_code", load_code);
    router.add("POST", "/api/save", "save_code", save_code);
    router.add("GET", "/api/image", "api_get_image", api_get_image);
    router.add("POST", "/api/fix", "fix_code", fix_code);
    router.add("POST", "/api/file/open-vscode", "api_open_vscode", api_open_vscode);
    router.add("POST", "/api/file/rename", "api_rename_file", api_rename_file);
    router.add("POST", "/api/file/create", "api_create_file", api_create_file);
    router.add("POST", "/api/file/delete", "api_delete_file", api_delete_file);
    router.add("POST", "/api/file/copy", "api_copy_file", api_copy_file);
    router.add("GET", "/api/open-terminal", "api_open_terminal", api_open_terminal);
    router.add("POST", "/api/file/run-terminal", "api_run_terminal", api_run_terminal);
    router.add("POST", "/api/file/open-browser", "api_open_browser", api_open_browser);
    router.add("POST", "/api/file/open-paint", "api_open_paint", api_open_paint);
    router.add("GET", "/api/open-explorer", "api_open_explorer", api_open_explorer);
    router.add("GET", "/api/git/history", "git_history", git_history);
    router.add("GET", "/api/git-show", "git_show", git_show);
    router.add("POST", "/api/git/commit", "api_git_commit", api_git_commit);
    router.add("POST", "/api/git/init", "api_git_init", api_git_init);
    router.add("GET", "/api/grep", "api_grep", api_grep);
    router.add("POST", "/api/export_notebook", "api_export_notebook", api_export_notebook);
    router.add("POST", "/api/log/error", "log_frontend_error", log_frontend_error);
}

}  // namespace orindel
