#pragma once
// The start-up order shared by the desktop program and the service-only
// program: start target, folders, settings, the service with its routes, the
// port. What happens after the service runs differs between the two.
#include <memory>
#include <string>
#include <vector>

#include "app/http/service.h"
#include "app/program_state.h"

namespace orindel {

// The running program: its state and the service whose routes read it. The
// state lives as long as the service.
struct Program {
    ProgramState state;
    Service service;
};

// Steps 1 to 4 of the start-up: resolves the start target from `arguments`,
// fixes the program's folders, reads the settings and builds the service with
// every route. Throws StartupFailure with a message for the user when start-up
// cannot go on.
std::unique_ptr<Program> build_program(const std::vector<std::string>& arguments);

// The start of both programs: ignores SIGPIPE (a page that goes away must not
// end the process) and SIGXFSZ (a write past the file size limit must fail
// like any other write, not end the process), and builds the program from
// argv; when start-up cannot go on, prints "{program_name}: {reason}" on
// standard error and exits 1.
std::unique_ptr<Program> build_program_or_exit(int argc, char** argv, const char* program_name);

// Runs the service on an already bound socket until the process ends. A crash
// is written to the error log and ends only the service.
void run_server(Service& service);

// "http://127.0.0.1:{port}/?token={token}": the start page with the access
// token, which the page takes into its own storage and out of the address.
std::string start_address(int port, const std::string& token);

}  // namespace orindel
