#pragma once
// httplib's parsing, routing, handler dispatch and answer writing, applied to
// one request on a stream the service owns. The sockets, the waiting for
// request heads and the worker threads are the service's own (see
// ConnectionReactor), so httplib's own listen loop is never used.
#include <httplib.h>

#include "app/http/socket.h"

namespace orindel {

class RequestServer : public httplib::Server {
public:
    // httplib ends streamed answers early once its listening socket is
    // closed, which it learns from this field: the service's own listening
    // socket stands in while the service runs.
    void set_serving_socket(SocketHandle socket) { svr_sock_ = static_cast<socket_t>(socket); }
    void clear_serving_socket() { svr_sock_ = INVALID_SOCKET; }

    // Reads one request from `stream` and writes its answer. False when no
    // request could be read or the answer could not be written;
    // `client_closes` is set when the request asked to close the connection.
    bool serve_one(httplib::Stream& stream, bool& client_closes) {
        return process_request(stream, false, client_closes, nullptr);
    }
};

}  // namespace orindel
