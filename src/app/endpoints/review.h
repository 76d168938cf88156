#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/review: a file, or the source files of a folder, framed into the
// prompt for the kind of document asked for, and the chosen AI service's
// answer streamed back as text while it is written. Path, code and key are
// checked in that order before the answer begins; a failure of the service
// afterwards arrives as the marker at the end of the text, status 200.
void review_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
