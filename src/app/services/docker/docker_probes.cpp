#include "app/services/docker/docker_probes.h"

#include <optional>

#include "app/platform/process.h"

namespace orindel {

namespace {

bool ends_with_success(std::vector<std::string> argv, std::optional<std::chrono::milliseconds> limit) {
    try {
        ProcessResult result = run_process({.argv = std::move(argv), .time_limit = limit});
        return !result.timed_out && result.exit_code == 0;
    } catch (...) {
        return false;  // docker missing or not startable: a plain no
    }
}

}  // namespace

bool docker_installed() { return ends_with_success({"docker", "--version"}, std::nullopt); }

bool docker_engine_running() { return ends_with_success({"docker", "info"}, DOCKER_ENGINE_PROBE_LIMIT); }

}  // namespace orindel
