// orindel: the desktop program. The service runs on a background thread; the
// window's event loop owns the main thread, and closing the window ends the
// process at once with exit code 0.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "app/http/error_log.h"
#include "app/http/failure_handlers.h"
#include "app/locations.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/window/window.h"

int main(int argc, char** argv) {
    std::unique_ptr<orindel::Service> service = orindel::build_program_or_exit(argc, argv, "orindel");

    int port = orindel::get_free_port();
    // Bound here, before the window exists, so the page never races the
    // service: connections wait in the socket's queue until it accepts them.
    if (port < 0 || service->bind(port) < 0) {
        std::fprintf(stderr, "orindel: cannot listen on 127.0.0.1:%d; the window opens without a service\n", port);
    } else {
        std::thread(orindel::run_server, std::ref(*service)).detach();
    }

    try {
        orindel::WindowSpec spec;
        spec.title = "Orindel";
        // The window opens the start address with the access token; the
        // service answers it with the token as a cookie and the plain start
        // page, so every later request of the pages carries the cookie.
        spec.url = orindel::start_address(port, service->access_token());
        spec.width = 1280;
        spec.height = 800;
        spec.developer_tools = orindel::RUN_KIND == orindel::RunKind::Development;
        orindel::run_window(spec);
    } catch (...) {
        orindel::error_log().error("WebView Crash:\n" +
                                   orindel::failure_trace(std::current_exception(), "run_window"));
    }
    // No clean-up: requests in flight are cut off, every change is already on
    // disk, and the service thread must not be joined.
    std::fflush(nullptr);
    _exit(0);
}
