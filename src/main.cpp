// orindel: the desktop program. The service runs on a background thread; the
// window's event loop owns the main thread, and closing the window ends the
// process at once with exit code 0.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/platform/error_log.h"
#include "app/http/failure_handlers.h"
#include "app/platform/path_text.h"
#include "app/program.h"
#include "app/window/window.h"

int main(int argc, char** argv) {
    std::unique_ptr<orindel::Program> program = orindel::build_program_or_exit(argc, argv, "orindel");
    orindel::Service& service = program->service;

    // Bound here, once, before the window exists: the service holds the port
    // it was given by the system, so nothing can take it in between, and the
    // page never races the service (connections wait in the socket's queue
    // until it accepts them).
    int port = service.bind(0);
    if (port < 0) {
        std::fprintf(stderr, "orindel: cannot listen on 127.0.0.1:%d; the window opens without a service\n", port);
    } else {
        std::thread(orindel::run_server, std::ref(service)).detach();
    }

    try {
        orindel::WindowSpec spec;
        spec.title = "Orindel";
        // The window opens the start address with the access token; the page
        // keeps it for its own requests (session_token.js).
        spec.url = orindel::start_address(port, service.access_token());
        spec.width = 1280;
        spec.height = 800;
        spec.geometry_file = orindel::join_path(program->state.TOOL_DIR, "window.json");
        spec.developer_tools = program->state.RUN_KIND == orindel::RunKind::Development;
        orindel::run_window(spec);
    } catch (...) {
        orindel::error_log().error("WebView Crash:\n" +
                                   orindel::failure_trace(std::current_exception(), "run_window"));
    }
    // No clean-up: requests in flight are cut off, every change is already on
    // disk, and the service thread must not be joined.
    std::fflush(nullptr);
    std::_Exit(0);
}
