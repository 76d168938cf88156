#include "app/http/static_folder.h"

#include <system_error>

#include "app/http/http_error.h"
#include "app/http/media_types.h"
#include "app/paths.h"
#include "app/platform/files.h"

namespace orindel {

namespace {

// Monaco needs two allowances beyond 'self': its web workers start from blob:
// addresses, and it adds <style> elements while it runs (theme and token
// colours), hence 'unsafe-inline' for styles only. No script is inline and
// nothing is evaluated, so scripts stay at 'self'.
constexpr const char* PAGE_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; worker-src 'self' blob:; connect-src 'self'; "
    "object-src 'none'; frame-src 'self'; frame-ancestors 'self'; base-uri 'self'; form-action 'self'";

}  // namespace

void set_page_security_headers(httplib::Response& res) {
    res.set_header("Content-Security-Policy", PAGE_POLICY);
    res.set_header("X-Content-Type-Options", "nosniff");
    // The start page's address holds the access token until the page has
    // taken it out; no other origin is ever told an address of the service.
    res.set_header("Referrer-Policy", "same-origin");
}

std::string content_type_for(std::string_view file_name) {
    return media_type_for(file_name).value_or("application/octet-stream");
}

void StaticFolder::serve(std::string_view relative, const httplib::Request& req,
                         httplib::Response& res) const {
    if (relative.empty() || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos)
        throw HttpError(404, "Not Found");
    // Both sides resolved with links followed, so neither ".." nor a link can
    // lead out of the folder.
    std::string root = resolve_existing_links(folder_);
    std::string target = resolve_existing_links(root + "/" + std::string(relative));
    if (!is_same_or_inside(target, root) || target.size() <= root.size()) throw HttpError(404, "Not Found");

    std::optional<files::FileStamp> stamp = files::regular_file_stamp(target);
    if (!stamp) throw HttpError(404, "Not Found");

    std::string tag = "\"" + std::to_string(stamp->modified_ns / 1'000'000'000) + "-" +
                      std::to_string(stamp->modified_ns % 1'000'000'000) + "-" + std::to_string(stamp->size) + "\"";
    set_page_security_headers(res);
    res.set_header("ETag", tag);
    res.set_header("Cache-Control", "no-cache");
    if (req.get_header_value("If-None-Match") == tag) {
        res.status = 304;
        return;
    }
    std::string bytes;
    try {
        bytes = files::read_file_bytes(target);
    } catch (const std::system_error&) {
        throw HttpError(404, "Not Found");
    }
    res.status = 200;
    res.set_content(std::move(bytes), content_type_for(target).c_str());
}

}  // namespace orindel
