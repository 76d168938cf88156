/*
 * Runs docker under a time limit and turns the run into a yes or no: both probes share one helper,
 * which counts only an exit code of 0 reached within the limit as success.
 */
#include "app/services/docker/docker_probes.h"

#include "app/platform/process.h"

namespace orindel {

namespace {

bool ends_with_success(std::vector<std::string> argv, std::chrono::milliseconds limit) {
    try {
        ProcessResult result = run_process({.argv = std::move(argv), .time_limit = limit});
        return !result.timed_out && result.exit_code == 0;
    } catch (...) {
        return false;  // docker missing or not startable: a plain no
    }
}

}  // namespace

bool docker_installed() { return ends_with_success({"docker", "--version"}, DOCKER_VERSION_PROBE_LIMIT); }

bool docker_engine_running() { return ends_with_success({"docker", "info"}, DOCKER_ENGINE_PROBE_LIMIT); }

}  // namespace orindel
