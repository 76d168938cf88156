#pragma once
// The UI folder handed out under "/static": files only, never a path that
// leads out of the folder, content types by extension.
#include <httplib.h>

#include <string>
#include <string_view>

namespace orindel {

class StaticFolder {
public:
    StaticFolder() = default;
    explicit StaticFolder(std::string folder) : folder_(std::move(folder)) {}

    // Answers the file at `relative` below the folder, or throws HttpError
    // 404 "Not Found" for a missing file, a folder or a path that leaves it.
    void serve(std::string_view relative, const httplib::Request& req, httplib::Response& res) const;

private:
    std::string folder_;
};

// The headers every page and page resource carries: a Content-Security-Policy
// that lets the pages load and run only what the service itself hands out,
// nosniff so that no answer is read as another type than it declares, and
// no address of the service in a Referer to another origin.
void set_page_security_headers(httplib::Response& res);

// The content type of a file name, by its extension.
std::string content_type_for(std::string_view file_name);

}  // namespace orindel
