#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/workspace_server.h"

namespace orindel {
namespace {

using nlohmann::json;

class FixApi : public testing::Test {
protected:
    httplib::Result post(const std::string& body) { return ws.client().Post("/api/fix", body, "application/json"); }

    test::WorkspaceServer ws;
};

TEST_F(FixApi, AnswersTheMergedText) {
    const std::string py_original = "def f():\r\n    # why\r\n    return 1\r\n";
    const std::string py_ai = "def f():\n    return 1\n";
    struct Case {
        json body;
        std::string fixed_code;
    } cases[] = {
        // fix_mode defaults to "safe": the dropped comment comes back.
        {{{"filepath", "src/f.py"}, {"original_code", py_original}, {"ai_code", py_ai}},
         "def f():\n    # why\n    return 1"},
        {{{"filepath", "src/f.py"}, {"original_code", py_original}, {"ai_code", py_ai}, {"fix_mode", "Safe"}},
         "def f():\n    return 1"},
        // No filepath: no extension, so "//" lines are comments.
        {{{"original_code", "// c\nx();\ny();"}, {"ai_code", "y();"}, {"fix_mode", "auto"}}, "// c\nx();\ny();"},
        {{{"filepath", "a.js"}, {"original_code", "a();\n処理();\nb();"}, {"ai_code", "a();\n// 中略\nb();"}},
         "a();\n処理();\nb();"},
    };
    for (const Case& c : cases) {
        auto res = post(c.body.dump());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(json::parse(res->body), json({{"fixed_code", c.fixed_code}})) << c.body.dump();
    }
    auto res = post(cases[3].body.dump());
    EXPECT_NE(res->body.find("処理"), std::string::npos);  // non-ASCII is not escaped
    EXPECT_FALSE(ws.error_log_exists());
}

TEST_F(FixApi, RefusesBodiesWithoutBothTexts) {
    for (const char* body : {R"({"original_code": "a"})", R"({"ai_code": "a"})",
                             R"({"original_code": "a", "ai_code": "b", "fix_mode": null})",
                             R"({"original_code": 1, "ai_code": "b"})"}) {
        auto res = post(body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << body;
    }
    EXPECT_FALSE(ws.error_log_exists());
}

}  // namespace
}  // namespace orindel
