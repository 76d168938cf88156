#pragma once
// The HTTP service frame: one httplib server on 127.0.0.1 whose every request
// passes the request guard and is dispatched through the route table and the
// UI folder; every failure ends in the two failure handlers.
#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "app/http/router.h"
#include "app/http/static_folder.h"

namespace orindel {

// A reason the service cannot be built (for instance a missing UI folder).
class StartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Service {
public:
    Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    Router& router() { return router_; }

    // Serves `folder` under "/static"; throws StartupFailure when it is not a
    // folder.
    void mount_static(const std::string& folder);

    // Binds 127.0.0.1:port (0 picks a free one). Returns the bound port, or -1.
    int bind(int port);
    // Accepts connections until the process ends; false when it could not run.
    bool listen();
    int port() const { return port_.load(); }

    httplib::Server& server() { return server_; }

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse answer_frame_error(const httplib::Request& req,
                                                        httplib::Response& res);

    httplib::Server server_;
    Router router_;
    StaticFolder static_;
    std::atomic<int> port_{0};
};

}  // namespace orindel
