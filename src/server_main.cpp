// orindel-server: the service without a window. Prints the start address
// with the access token as the first line of standard output once
// connections are accepted (the only place the token is ever shown), then
// serves until the process is ended.
#include <cstdio>

#include "app/program.h"

int main(int argc, char** argv) {
    std::unique_ptr<orindel::Program> program = orindel::build_program_or_exit(argc, argv, "orindel-server");
    orindel::Service& service = program->service;
    // Bound before the address is printed, so a client that reads it can
    // connect at once.
    int port = service.bind(0);
    if (port < 0) {
        std::fprintf(stderr, "orindel-server: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("%s\n", orindel::start_address(port, service.access_token()).c_str());
    std::fflush(stdout);
    orindel::run_server(service);
    return 1;
}
