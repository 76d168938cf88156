#include "app/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/config_manager.h"
#include "app/http/error_log.h"
#include "app/http/failure_handlers.h"
#include "app/locations.h"
#include "app/models.h"
#include "app/routes.h"
#include "app/services/docker/project_registry.h"
#include "app/startup.h"

namespace orindel {

namespace fs = std::filesystem;

std::unique_ptr<Service> build_program(const std::vector<std::string>& arguments) {
    std::error_code ec;
    fs::path working_dir = fs::current_path(ec);
    if (ec) throw StartupFailure("cannot read the working folder: " + ec.message());

    STARTUP_TARGET = resolve_startup_target(arguments, working_dir);
    // The request records are compile-time tables: nothing to load.
    init_locations(current_executable_path(), working_dir);
    try {
        config_manager.load_config(CONFIG_FILE);
    } catch (const SettingsFileError& failure) {
        throw StartupFailure(failure.what());
    }

    auto service = std::make_unique<Service>();
    init_docker_registry(TOOL_DIR);
    register_container_routes(service->router());
    error_log().attach(fs::path(TOOL_DIR) / "error.log");
    STATIC_DIR = static_dir_for_run();
    service->mount_static(STATIC_DIR);
    init_model_files(TOOL_DIR);
    register_routes(service->router());
    return service;
}

std::unique_ptr<Service> build_program_or_exit(int argc, char** argv, const char* program_name) {
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return build_program(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", program_name, failure.what());
        std::exit(1);
    }
}

void run_server(Service& service) {
    try {
        if (!service.listen()) std::fprintf(stderr, "orindel: the HTTP service stopped\n");
    } catch (...) {
        error_log().error("cpp-httplib Server Crash:\n" +
                          failure_trace(std::current_exception(), "run_server"));
    }
}

std::string start_address(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

}  // namespace orindel
