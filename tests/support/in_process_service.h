#pragma once
// The service frame run inside the test process, for tests that need routes
// of their own (a handler that throws, one that blocks). It is the same
// Service the programs use, on a free loopback port.
#include <httplib.h>

#include <string>
#include <thread>

#include "app/http/service.h"

namespace orindel::test {

class InProcessService {
public:
    // `static_dir` must exist; routes are added through router() before start().
    explicit InProcessService(const std::string& static_dir) { service_.mount_static(static_dir); }
    ~InProcessService() {
        service_.stop();
        if (thread_.joinable()) thread_.join();
    }

    Router& router() { return service_.router(); }

    void start() {
        port_ = service_.bind(0);
        // Bound before the thread starts: connections wait in the queue.
        thread_ = std::thread([this] { service_.listen(); });
    }

    int port() const { return port_; }
    const std::string& token() const { return service_.access_token(); }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(30));
        client.set_bearer_token_auth(service_.access_token().c_str());
        return client;
    }

private:
    Service service_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace orindel::test
