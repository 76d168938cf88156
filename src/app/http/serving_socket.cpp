#include "app/http/serving_socket.h"

namespace orindel {

namespace {

thread_local int current_socket = -1;

}  // namespace

int serving_socket() { return current_socket; }

ServingSocketScope::ServingSocketScope(int socket) : previous_(current_socket) { current_socket = socket; }

ServingSocketScope::~ServingSocketScope() { current_socket = previous_; }

}  // namespace orindel
