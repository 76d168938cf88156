#include "app/page_links.h"

#include <gtest/gtest.h>

namespace orindel {
namespace {

TEST(PageLinks, OriginOfAnAddress) {
    struct Case { const char* url; const char* origin; };
    for (const Case& c : {
             Case{"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
             Case{"http://127.0.0.1:8123/?token=abc", "http://127.0.0.1:8123"},
             Case{"HTTP://LocalHost:8123/static/grep.html#x", "http://localhost:8123"},
             Case{"https://example.org", "https://example.org"},
             Case{"http://127.0.0.1:8123@evil.example/", ""},
             Case{"file:///etc/passwd", ""},
             Case{"javascript:alert(1)", ""},
             Case{"http:///nohost", ""},
         })
        EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
}

TEST(PageLinks, WhereALinkGoes) {
    const std::string service = "http://127.0.0.1:8123";
    struct Case { const char* uri; LinkTarget target; };
    for (const Case& c : {
             Case{"http://127.0.0.1:8123/static/grep.html?dir=/x", LinkTarget::Window},
             Case{"http://127.0.0.1:8123/?open=/a.txt&line=3", LinkTarget::Window},
             Case{"about:blank", LinkTarget::Window},
             // Another port or host of this machine is another site.
             Case{"http://127.0.0.1:9999/", LinkTarget::SystemOpener},
             Case{"http://localhost:8123/", LinkTarget::SystemOpener},
             Case{"https://example.org/docs", LinkTarget::SystemOpener},
             Case{"http://127.0.0.1:8123@example.org/", LinkTarget::Nowhere},
             Case{"MAILTO:someone@example.org", LinkTarget::SystemOpener},
             Case{"file:///etc/passwd", LinkTarget::Nowhere},
             Case{"javascript:alert(1)", LinkTarget::Nowhere},
             Case{"data:text/html,<p>x</p>", LinkTarget::Nowhere},
         })
        EXPECT_EQ(link_target(service, c.uri), c.target) << c.uri;
}

}  // namespace
}  // namespace orindel
