#include "app/routes.h"

#include "app/endpoints/explore.h"
#include "app/endpoints/frontend_log.h"
#include "app/endpoints/git_commit.h"
#include "app/endpoints/git_history.h"
#include "app/endpoints/init_state.h"
#include "app/endpoints/pages.h"

namespace orindel {

// In the order of the route table; each endpoint's module is added here as it
// is built.
void register_routes(Router& router) {
    router.add("GET", "/", "read_root", read_root);
    router.add("GET", "/favicon.ico", "favicon", favicon);
    router.add("GET", "/api/init_state", "api_init_state", api_init_state);
    router.add("GET", "/api/explore", "explore_path", explore_path);
    router.add("GET", "/api/git/history", "git_history", git_history);
    router.add("GET", "/api/git-show", "git_show", git_show);
    router.add("POST", "/api/git/commit", "api_git_commit", api_git_commit);
    router.add("POST", "/api/git/init", "api_git_init", api_git_init);
    router.add("POST", "/api/log/error", "log_frontend_error", log_frontend_error);
}

}  // namespace orindel
