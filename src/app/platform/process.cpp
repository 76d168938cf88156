#include "app/platform/process.h"

#include <atomic>
#include <cerrno>

namespace orindel {

namespace {

std::atomic<ProcessLauncher*> current_launcher{nullptr};

}  // namespace

ProcessLauncher& process_launcher() {
    ProcessLauncher* launcher = current_launcher.load();
    return launcher ? *launcher : system_process_launcher();
}

ScopedProcessLauncher::ScopedProcessLauncher(ProcessLauncher& replacement)
    : previous_(current_launcher.exchange(&replacement)) {}

ScopedProcessLauncher::~ScopedProcessLauncher() { current_launcher.store(previous_); }

ProcessResult run_process(const ProcessSpec& spec) { return process_launcher().run(spec); }

void start_process(const ProcessSpec& spec) { process_launcher().start(spec); }

void open_with_default_action(const std::string& target) { process_launcher().open_with_default_action(target); }

void ProcessLauncher::open_with_default_action(const std::string& target) {
    throw ProcessStartError("cannot open '" + target + "': the default action exists only on Windows", ENOSYS);
}

std::vector<std::string> shell_argv(SystemName system, std::string_view command_line) {
    if (system == SystemName::Windows) return {"cmd.exe", "/c", std::string(command_line)};
    return {"/bin/sh", "-c", std::string(command_line)};
}

}  // namespace orindel
