// orindel-server: the service without a window. Prints the start address as
// the first line of standard output once connections are accepted, then
// serves until the process is ended.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::unique_ptr<orindel::Service> service;
    try {
        service = orindel::build_program(arguments);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orindel-server: %s\n", failure.what());
        return 1;
    }
    // Bound before the address is printed, so a client that reads it can
    // connect at once.
    int port = service->bind(0);
    if (port < 0) {
        std::fprintf(stderr, "orindel-server: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("%s\n", orindel::start_address(port).c_str());
    std::fflush(stdout);
    orindel::run_server(*service);
    return 1;
}
