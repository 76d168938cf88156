/*
 * Serves the start page from the UI folder with the page security headers, and an empty icon for
 * the automatic icon request.
 */
#include "app/endpoints/pages.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/http/static_folder.h"
#include "app/locations.h"
#include "app/platform/files.h"
#include "app/platform/path_text.h"

namespace orindel {

void read_root(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    std::string index = join_path(state.STATIC_DIR, "index.html");
    std::string page;
    try {
        page = files::read_file_bytes(index);
    } catch (const std::system_error&) {
        throw std::runtime_error("File at path " + index + " does not exist.");
    }
    set_page_security_headers(res);
    res.set_content(page, "text/html; charset=utf-8");
}

void favicon(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    // Answers 200 with an empty body.
    res.status = 200;
    res.set_content("", "image/x-icon");
}

}  // namespace orindel
