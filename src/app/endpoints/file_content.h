#pragma once
// Loading and saving a file for the editor, and handing out a file's bytes
// for the picture view.
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/load?filepath=: {"code": text, "version": ...}, strict UTF-8 with
// line ends turned into LF (a byte-order mark stays as U+FEFF); `version`
// names the bytes on disk (content_version.h). Files larger than the editor
// can hold are refused with 413.
void load_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/save (SavePayload): writes `code` with native line ends, creating
// the missing folders; the file is replaced whole or not at all, and a
// read-only file not at all. With `expected_version`, a file that is gone,
// read-only or another version than that is refused with 409. Answers
// {"status": "success", "version": ...} with the version now on disk.
void save_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /api/image?filepath=: the file's bytes, streamed from disk, with the
// media type of its extension when that is a picture's, and as
// application/octet-stream otherwise.
void api_get_image(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
