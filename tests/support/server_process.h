#pragma once
// The real service as a child process: orindel-server started in a program
// folder of the test's choosing, talked to over loopback HTTP.
//
// In a development run the program's folder is the working folder, so each
// test gives the server a fresh temporary folder and finds config.ini,
// error.log and the other files of the program there.
#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process_end_cleanup.h"

namespace orindel::test {

struct ServerOptions {
    std::filesystem::path working_dir;         // the program's folder in a development run
    std::vector<std::string> arguments;        // after the program's name
    std::string executable = ORINDEL_SERVER_EXE;
    std::map<std::string, std::string> environment;  // set or replaced for the child
    std::vector<std::string> path_prepend;     // folders put first on PATH
    // Runs the executable as the user nobody through setpriv (the test must
    // run as root). nobody must be able to reach the executable.
    bool as_user_nobody = false;
};

class ServerProcess {
public:
    // Starts the server and waits for the address on its first output line
    // ("http://127.0.0.1:PORT/?token=TOKEN", a CR before its LF taken off),
    // which gives the port and the access token of every later request.
    // Throws std::runtime_error when it does not come within 20 seconds.
    explicit ServerProcess(ServerOptions options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    const std::string& address() const { return address_; }
    const std::string& token() const { return token_; }
    // "Authorization: Bearer TOKEN", for requests made by hand.
    std::string authorization() const { return "Bearer " + token_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& working_dir() const { return options_.working_dir; }

    // A client for this server (Host 127.0.0.1:PORT) that sends the access
    // token, with a read limit long enough for slow machines.
    httplib::Client client() const;

    // The contents of error.log in the program's folder ("" when absent).
    std::string error_log() const;
    bool error_log_exists() const;

    // Ends the server with SIGTERM; returns its wait status.
    int stop();

private:
    ServerOptions options_;
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    int port_ = 0;
    std::string address_;
    std::string token_;
};

// Result of running a program to the end (for the start-up failure tests).
struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

RunResult run_to_end(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_dir,
                     const std::map<std::string, std::string>& environment = {},
                     std::chrono::seconds limit = std::chrono::seconds(60));


}  // namespace orindel::test
