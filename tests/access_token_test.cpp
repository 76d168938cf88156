#include <gtest/gtest.h>

#include <set>

#include "app/http/access_token.h"

namespace orindel {
namespace {

const std::string TOKEN = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAB";
const std::string SAME_LENGTH_WRONG = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAC";

TEST(AccessToken, MadeFresh256BitURLSafeText) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string token = make_access_token();
        EXPECT_EQ(token.size(), 43u);  // 256 bits at 6 bits a character
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(AccessToken, SameSecret) {
    EXPECT_TRUE(same_secret(TOKEN, TOKEN));
    EXPECT_FALSE(same_secret(SAME_LENGTH_WRONG, TOKEN));
    EXPECT_FALSE(same_secret(TOKEN.substr(0, 42), TOKEN));
    EXPECT_FALSE(same_secret(TOKEN + "x", TOKEN));
    EXPECT_FALSE(same_secret("", TOKEN));
}

TEST(AccessToken, WhichRequestsPass) {
    using Kind = TokenDecision::Kind;
    using Texts = std::vector<std::string>;
    using Query = std::vector<std::pair<std::string, std::string>>;
    const std::string cookie = "orindel_token_4000=" + TOKEN;
    const std::string bearer = "Bearer " + TOKEN;
    struct Case {
        std::string name, method, path;
        Query query;
        Texts authorization, cookie;
        Kind kind;
        std::string location;
    } cases[] = {
        {"nothing", "GET", "/api/init_state", {}, {}, {}, Kind::Refuse, ""},
        {"header", "GET", "/api/init_state", {}, {bearer}, {}, Kind::Pass, ""},
        {"header, scheme in other case", "POST", "/api/save", {}, {"bearer " + TOKEN}, {}, Kind::Pass, ""},
        {"header, wrong token", "GET", "/api/init_state", {}, {"Bearer " + SAME_LENGTH_WRONG}, {}, Kind::Refuse, ""},
        {"header, other scheme", "GET", "/api/init_state", {}, {"Basic " + TOKEN}, {}, Kind::Refuse, ""},
        {"cookie", "GET", "/", {}, {}, {cookie}, Kind::Pass, ""},
        {"cookie among others", "GET", "/static/grep.html", {}, {}, {"a=1; " + cookie + "; b=2"}, Kind::Pass, ""},
        {"cookie of another port", "GET", "/", {}, {}, {"orindel_token_4001=" + TOKEN}, Kind::Refuse, ""},
        {"cookie, wrong token", "GET", "/", {}, {}, {"orindel_token_4000=" + SAME_LENGTH_WRONG}, Kind::Refuse, ""},
        {"query on the start page", "GET", "/", {{"token", TOKEN}}, {}, {}, Kind::Redirect, "/"},
        {"query, other parameters kept", "GET", "/static/grep.html", {{"a", "1"}, {"token", TOKEN}, {"b", "x y&z"}},
         {}, {}, Kind::Redirect, "/static/grep.html?a=1&b=x%20y%26z"},
        {"query, wrong token", "GET", "/", {{"token", SAME_LENGTH_WRONG}}, {}, {cookie}, Kind::Refuse, ""},
        {"query, twice with one wrong", "GET", "/", {{"token", TOKEN}, {"token", "x"}}, {}, {}, Kind::Refuse, ""},
        {"query on an endpoint", "GET", "/api/init_state", {{"token", TOKEN}}, {}, {}, Kind::Refuse, ""},
        {"query in a POST", "POST", "/", {{"token", TOKEN}}, {}, {}, Kind::Refuse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenInput input{c.method, c.path, {}, {}, {}, 4000};
        for (const auto& [name, value] : c.query) input.query.emplace_back(name, value);
        for (const std::string& header : c.authorization) input.authorization.emplace_back(header);
        for (const std::string& header : c.cookie) input.cookie.emplace_back(header);
        TokenDecision decision = check_token(input, TOKEN);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.location, c.location);
        if (c.kind == Kind::Redirect) {
            EXPECT_EQ(decision.set_cookie, "orindel_token_4000=" + TOKEN + "; HttpOnly; SameSite=Strict; Path=/");
        }
    }
}

}  // namespace
}  // namespace orindel
