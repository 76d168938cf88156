/*
 * Builds the running program that both executables share, then runs its service. build_program
 * reads the working folder, resolves the start target and the program's folders, and fills the
 * Program's state. It then loads the settings, registers the container routes, attaches the error
 * log, sets the folder for former copies, mounts the static pages and registers the remaining
 * routes, all against that one state. build_program_or_exit turns any exception into a message and
 * exit status 1. run_server runs the built service, and start_address forms the page address.
 */
#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/config_manager.h"
#include "app/platform/error_log.h"
#include "app/platform/former_copy.h"
#include "app/platform/write_signals.h"
#include "app/http/failure_handlers.h"
#include "app/locations.h"
#include "app/routes.h"
#include "app/services/docker/project_registry.h"
#include "app/startup.h"

namespace orindel {

namespace fs = std::filesystem;

std::unique_ptr<Program> build_program(const std::vector<std::string>& arguments) {
    std::error_code ec;
    // The error_code form of current_path reports failure without throwing, so the reason can be
    // turned into a StartupFailure.
    fs::path working_dir = fs::current_path(ec);
    if (ec) throw StartupFailure("cannot read the working folder: " + ec.message());

    const std::string startup_target = resolve_startup_target(arguments, working_dir);
    // The request records are compile-time tables: nothing to load.
    const ProgramLocation location = locate_program(current_executable_path(), working_dir);
    auto program = std::make_unique<Program>();
    // The state is stored inside the Program before any route is registered, because each route
    // captures a reference to program->state. Because the Program lives on the heap, that address
    // stays fixed when the unique_ptr is returned.
    program->state = make_program_state(location.run_kind, location.tool_dir,
                                        static_dir_for_run(location.run_kind), startup_target);
    const ProgramState& state = program->state;
    try {
        config_manager.load_config(state.CONFIG_FILE);
    } catch (const SettingsFileError& failure) {
        throw StartupFailure(failure.what());
    }

    init_docker_registry(state.TOOL_DIR);
    register_container_routes(program->service.router(), state);
    error_log().attach(fs::path(state.TOOL_DIR) / "error.log");
    // Files in folders that refuse a new file keep their former contents
    // here while they are rewritten.
    files::set_former_copy_fallback_folder(state.TOOL_DIR);
    program->service.mount_static(state.STATIC_DIR);
    register_routes(program->service.router(), state);
    return program;
}

std::unique_ptr<Program> build_program_or_exit(int argc, char** argv, const char* program_name) {
    ignore_signals_of_failed_writes();
    try {
        // argv[0] is the program's own path, so only argv[1] to argv[argc-1] are passed as
        // arguments.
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
        // Any exception from listen is caught here and written with its trace, so a crash ends
        // only the service and not the process.
        error_log().error("cpp-httplib Server Crash:\n" +
                          failure_trace(std::current_exception(), "run_server"));
    }
}

std::string start_address(int port, const std::string& token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
}

}  // namespace orindel
