/*
 * Keeps routes in a map keyed by path, then by method. A lookup miss becomes HttpError 404 or 405.
 */
#include "app/http/router.h"

#include "app/http/http_error.h"

namespace orindel {

void Router::add(const std::string& method, const std::string& path, std::string name,
                 Handler handler) {
    // Adding the same method and path again replaces the earlier route.
    routes_[path][method] = Route{std::move(name), std::move(handler)};
}

const Route& Router::find(const std::string& method, const std::string& path) const {
    auto by_path = routes_.find(path);
    if (by_path == routes_.end()) throw HttpError(404, "Not Found");
    // A HEAD on a path that has no GET route gets 405.
    const std::string& lookup = method == "HEAD" ? std::string("GET") : method;
    auto by_method = by_path->second.find(lookup);
    if (by_method == by_path->second.end()) throw HttpError(405, "Method Not Allowed");
    return by_method->second;
}

}  // namespace orindel
