#include "app/routes.h"

#include "app/endpoints/fix.h"
#include "app/endpoints/frontend_log.h"
#include "app/endpoints/init_state.h"
#include "app/endpoints/pages.h"

namespace orindel {

// In the order of the route table; each endpoint's module is added here as it
// is built.
void register_routes(Router& router) {
    router.add("GET", "/", "read_root", read_root);
    router.add("GET", "/favicon.ico", "favicon", favicon);
    router.add("GET", "/api/init_state", "api_init_state", api_init_state);
    router.add("POST", "/api/fix", "fix_code", fix_code);
    router.add("POST", "/api/log/error", "log_frontend_error", log_frontend_error);
}

}  // namespace orindel
