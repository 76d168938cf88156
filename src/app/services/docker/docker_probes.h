#pragma once
// The two probes of the Docker command line, judged by the exit code alone:
// 0 is yes; any other code, a run that cannot start and a run past its time
// limit are no. Both outputs are drained while the run lasts and dropped.
#include <chrono>
#include <string>
#include <vector>

namespace orindel {

// The engine probe is killed once this much time has passed.
inline constexpr std::chrono::seconds DOCKER_ENGINE_PROBE_LIMIT{3};
// So is the version probe: a docker that hangs (a broken install, a wrapper
// waiting on something) would otherwise hold a worker for every status
// request until the pool is spent. A docker that does not answer in time
// counts as not installed.
inline constexpr std::chrono::seconds DOCKER_VERSION_PROBE_LIMIT{3};

// "docker --version", waited for at most DOCKER_VERSION_PROBE_LIMIT.
bool docker_installed();

// "docker info", waited for at most DOCKER_ENGINE_PROBE_LIMIT.
bool docker_engine_running();

}  // namespace orindel
