/*
 * Exercises the token helpers without a running server. make_access_token must return 43
 * characters from the URL-safe base64 alphabet and a fresh value on each call. same_secret must
 * accept only an exact match. token_lets_in takes a TokenInput of method, path, query pairs and
 * Authorization header values, and decides whether a request passes; a table of cases checks this.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/http/access_token.h"

namespace orindel {
namespace {

// Both tokens have the same length and differ only in the final character, so a comparison cannot
// reject the wrong one by its length alone.
const std::string TOKEN = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAB";
const std::string SAME_LENGTH_WRONG = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAC";

TEST(AccessToken, MadeFresh256BitURLSafeText) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string token = make_access_token();
        // 256 / 6 is about 42.7, so a token needs 43 characters and has no padding.
        EXPECT_EQ(token.size(), 43u);  // 256 bits at 6 bits a character
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos) << token;
        seen.insert(token);
    }
    // All fifty tokens must differ, because any repeat would leave the set smaller than 50.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(AccessToken, SameSecret) {
    EXPECT_TRUE(same_secret(TOKEN, TOKEN));
    EXPECT_FALSE(same_secret(SAME_LENGTH_WRONG, TOKEN));
    // A 42-character prefix, one extra character and the empty string all fail, so a partial or
    // longer match is never enough.
    EXPECT_FALSE(same_secret(TOKEN.substr(0, 42), TOKEN));
    EXPECT_FALSE(same_secret(TOKEN + "x", TOKEN));
    EXPECT_FALSE(same_secret("", TOKEN));
}

// A Bearer header with the exact token passes whatever the case of the scheme, and also among
// other Authorization values. Pages, static files and the icon pass by GET or HEAD without a
// token, but a wrong token, or a repeated token with one wrong, in their query is refused. Only a
// GET of /api/image may take the token from the query, and a wrong query token there is refused
// even when a good header is also sent.
TEST(AccessToken, WhichRequestsPass) {
    using Texts = std::vector<std::string>;
    using Query = std::vector<std::pair<std::string, std::string>>;
    const std::string bearer = "Bearer " + TOKEN;
    struct Case {
        std::string name, method, path;
        Query query;
        Texts authorization;
        bool passes;
    } cases[] = {
        {"nothing", "GET", "/api/init_state", {}, {}, false},
        {"header", "GET", "/api/init_state", {}, {bearer}, true},
        {"header, scheme in other case", "POST", "/api/save", {}, {"bearer " + TOKEN}, true},
        {"header among others", "GET", "/api/init_state", {}, {"Basic x", bearer}, true},
        {"header, wrong token", "GET", "/api/init_state", {}, {"Bearer " + SAME_LENGTH_WRONG}, false},
        {"header, other scheme", "GET", "/api/init_state", {}, {"Basic " + TOKEN}, false},
        {"header, token alone", "GET", "/api/init_state", {}, {TOKEN}, false},
        // The program's own pages hold nothing of the user's.
        {"start page", "GET", "/", {}, {}, true},
        {"a page resource", "GET", "/static/js/main.js", {}, {}, true},
        {"the icon", "HEAD", "/favicon.ico", {}, {}, true},
        {"start address", "GET", "/", {{"token", TOKEN}, {"open", "/a=b"}}, {}, true},
        {"start address, wrong token", "GET", "/", {{"token", SAME_LENGTH_WRONG}}, {}, false},
        {"page, twice with one wrong", "GET", "/static/grep.html", {{"token", TOKEN}, {"token", "x"}}, {}, false},
        {"a page path written to", "POST", "/", {}, {}, false},
        {"a page path under another name", "GET", "/staticx/a.js", {}, {}, false},
        // An <img> cannot send the header.
        {"picture by query", "GET", "/api/image", {{"filepath", "a.png"}, {"token", TOKEN}}, {}, true},
        {"picture, wrong query", "GET", "/api/image", {{"token", SAME_LENGTH_WRONG}}, {bearer}, false},
        {"picture without token", "GET", "/api/image", {{"filepath", "a.png"}}, {}, false},
        {"query on another endpoint", "GET", "/api/load", {{"token", TOKEN}}, {}, false},
        {"query in a POST", "POST", "/api/image", {{"token", TOKEN}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Query and headers start empty and are filled from the case, which keeps duplicate query
        // names such as the two token pairs.
        TokenInput input{c.method, c.path, {}, {}};
        for (const auto& [name, value] : c.query) input.query.emplace_back(name, value);
        for (const std::string& header : c.authorization) input.authorization.emplace_back(header);
        EXPECT_EQ(token_lets_in(input, TOKEN), c.passes);
    }
}

}  // namespace
}  // namespace orindel
