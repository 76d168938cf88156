#pragma once
// Where a link followed in the desktop window may lead. The window shows only
// the service's own pages; an address elsewhere goes to the desktop's opener
// (web and mail addresses) or nowhere.
#include <string>
#include <string_view>

namespace orindel {

enum class LinkTarget {
    Window,        // one of the service's pages: shown in the program's window
    SystemOpener,  // a web or mail address: handed to the desktop's opener
    Nowhere,       // anything else (file:, javascript:, custom schemes): dropped
};

// "scheme://host:port" of an absolute http(s) address; empty when `url` is not one.
std::string origin_of(std::string_view url);

// Where `uri` goes when a page of `service_origin` follows it.
LinkTarget link_target(std::string_view service_origin, std::string_view uri);

}  // namespace orindel
