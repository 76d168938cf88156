#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/docker/status: {"installed": docker --version ended with 0}.
void get_docker_status(const ProgramState&, const httplib::Request& req, httplib::Response& res);

// GET /api/docker/check-daemon: {"running": docker info ended with 0 within
// the probe's time limit}.
void check_docker_daemon(const ProgramState&, const httplib::Request& req, httplib::Response& res);

// POST /api/docker/action: brings the compose project in the body's folder
// up ("up") or down (anything else) in a new terminal window that stays open.
void api_docker_action(const ProgramState&, const httplib::Request& req, httplib::Response& res);

// POST /api/docker/launch: starts Docker Desktop (Windows, macOS).
void launch_docker_desktop(const ProgramState&, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
