/*
 * Keeps the socket being answered in a thread-local. Each scope sets it and restores the previous
 * value when it ends, so nested scopes unwind in order.
 */
#include "app/http/serving_socket.h"

namespace orindel {

namespace {

thread_local SocketHandle current_socket = NO_SOCKET;

}  // namespace

SocketHandle serving_socket() { return current_socket; }

ServingSocketScope::ServingSocketScope(SocketHandle socket) : previous_(current_socket) { current_socket = socket; }

ServingSocketScope::~ServingSocketScope() { current_socket = previous_; }

}  // namespace orindel
