#pragma once
// The route table: exact paths, one handler per method and path. A path that
// is not in the table is 404 "Not Found"; a known path with another method is
// 405 "Method Not Allowed".
#include <httplib.h>

#include <functional>
#include <map>
#include <string>

namespace orindel {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct Route {
    std::string name;  // the handler's name, for failure traces
    Handler handler;
};

class Router {
public:
    void add(const std::string& method, const std::string& path, std::string name, Handler handler);

    // The route for the request, or throws HttpError 404 / 405. HEAD is
    // served by the GET route.
    const Route& find(const std::string& method, const std::string& path) const;

private:
    std::map<std::string, std::map<std::string, Route>> routes_;  // path -> method -> route
};

}  // namespace orindel
