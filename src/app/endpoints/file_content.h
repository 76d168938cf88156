#pragma once
// Loading and saving a file for the editor, and handing out a file's bytes
// for the picture view.
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/load?filepath=: {"code": text}, strict UTF-8 with line ends
// turned into LF (a byte-order mark stays as U+FEFF).
void load_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/save (SavePayload): writes `code` with native line ends, creating
// the missing folders; the file is replaced whole or not at all.
void save_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /api/image?filepath=: the file's bytes, streamed from disk, with the
// media type of its extension (plain text when it has none in the table).
void api_get_image(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
