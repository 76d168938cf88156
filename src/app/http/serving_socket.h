#pragma once
// The socket of the connection whose request the current thread is answering.
// A streamed answer that waits on something else (an AI service) watches it
// to notice the page hanging up while nothing is being written.
#include "app/http/socket.h"

namespace orindel {

// NO_SOCKET outside a request.
SocketHandle serving_socket();

// Marks `socket` as the one being answered on this thread for the scope.
class ServingSocketScope {
public:
    explicit ServingSocketScope(SocketHandle socket);
    ~ServingSocketScope();
    ServingSocketScope(const ServingSocketScope&) = delete;
    ServingSocketScope& operator=(const ServingSocketScope&) = delete;

private:
    SocketHandle previous_;
};

}  // namespace orindel
