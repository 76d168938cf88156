#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/docker/projects: {"projects": the stored value, as it is}.
void api_get_docker_projects(const ProgramState&, const httplib::Request& req, httplib::Response& res);

// POST /api/docker/projects: adds a DockerProjectPayload as a record, or
// updates the first record with its path.
void api_save_docker_project(const ProgramState&, const httplib::Request& req, httplib::Response& res);

// DELETE /api/docker/projects?path=...: removes every record with that path.
void api_delete_docker_project(const ProgramState&, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
