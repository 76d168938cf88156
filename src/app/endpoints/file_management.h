#pragma once
// The file tree's actions on entries: rename (or move), create, delete and
// copy under a free name. None of them replaces an entry that exists, and
// delete removes only the entry that was named.
#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/file/rename (RenamePayload)
void api_rename_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/create (CreatePayload)
void api_create_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/delete (SavePayload, `filepath` only)
void api_delete_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/file/copy (SavePayload: `filepath` the file, `code` the folder)
void api_copy_file(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
