#pragma once
// The HTTP service frame on 127.0.0.1. The service owns its sockets: a
// reactor thread holds every connection that is idle or still sending its
// request head, and a pool of workers answers whole requests with httplib's
// parsing and writing. Every request passes the request guard and the access
// token test first and is then dispatched through the route table and the
// UI folder; every failure ends in the two failure handlers.
#include <httplib.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/http/connection_reactor.h"
#include "app/http/log_rate.h"
#include "app/http/request_server.h"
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
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    Router& router() { return router_; }

    // Serves `folder` under "/static"; throws StartupFailure when it is not a
    // folder.
    void mount_static(const std::string& folder);

    // Binds 127.0.0.1:port (0 picks a free one). Returns the bound port, or -1.
    int bind(int port);
    // Serves connections until stop(); false when it could not run.
    bool listen();
    // Ends listen() soon; answers in progress finish.
    void stop();
    int port() const { return port_.load(); }

    // The secret of this run; never written to a log.
    const std::string& access_token() const { return access_token_; }

private:
    void serve(std::unique_ptr<Connection> connection);
    void dispatch(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse before_routing(const httplib::Request& req, httplib::Response& res);
    // The framing check, the request guard and the access token: answered
    // (Handled) when the request is refused.
    httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse take_body(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse answer_frame_error(const httplib::Request& req,
                                                        httplib::Response& res);

    RequestServer server_;
    Router router_;
    StaticFolder static_;
    std::atomic<int> port_{0};
    std::string access_token_;
    // Refused requests come as fast as a client sends them: at most 20 log
    // entries every 10 seconds.
    LogRate refusals_logged_{20, std::chrono::seconds(10)};
    ConnectionReactor reactor_;
    std::unique_ptr<httplib::ThreadPool> workers_;
};

}  // namespace orindel
