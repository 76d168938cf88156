/*
 * Checks how request records are filled from JSON bodies and query parameters: which values each
 * field kind accepts and converts, which default an absent field takes, and which problems a
 * rejected request reports, with their type, location and input. problems_of_body wraps
 * record_from_body so a test can read the ValidationError's problems as a list, which is empty
 * when a record was built. The cases fix the location paths ("body" or "query", then a field name
 * or a byte offset) and show that problems follow the record's field order.
 */
#include <gtest/gtest.h>

#include "app/schemas.h"

namespace orindel {
namespace {

using nlohmann::json;

constexpr const char* JSON_TYPE = "application/json";

// Returns the problems of the ValidationError that record_from_body throws for body, or an empty
// list when it returns a record; the record itself is dropped, so tests that need its values call
// record_from_body again.
template <typename Record>
std::vector<Problem> problems_of_body(const std::string& body, const std::string& type = JSON_TYPE,
                                      bool has_type = true) {
    try {
        record_from_body<Record>(type, has_type, body);
    } catch (const ValidationError& error) {
        return error.problems();
    }
    return {};
}

TEST(RecordsBody, AcceptsWhatEachFieldKindTakes) {
    // lineno arrives as the string "12" and colno as the float 3.0, and both become whole numbers;
    // the unknown "extra" key raises no problem.
    auto report = record_from_body<ErrorLogPayload>(
        JSON_TYPE, true, R"({"message":"x","source":"a.js","lineno":"12","colno":3.0,"error_str":"e","extra":1})");
    EXPECT_EQ(report.lineno, 12);
    EXPECT_EQ(report.colno, 3);

    // An empty object is enough for SettingsPayload, so every value checked below is a field
    // default.
    auto settings = record_from_body<SettingsPayload>(JSON_TYPE, true, "{}");
    EXPECT_EQ(settings.ai_provider, "gemini");
    EXPECT_EQ(settings.gemini_model, "gemini-3.5-flash-lite");
    EXPECT_EQ(settings.openai_model, "gpt-5.4-mini");
    EXPECT_TRUE(settings.allow_run_terminal);
    EXPECT_TRUE(settings.allow_open_browser);
    EXPECT_FALSE(settings.allow_docker_integration);

    auto code = record_from_body<CodePayload>(JSON_TYPE, true, R"({"original_code":"a","ai_code":"b"})");
    EXPECT_EQ(code.fix_mode, "safe");
    EXPECT_EQ(code.filepath, "");

    // A media type with a +json suffix and parameters still counts as JSON, and the string port
    // stays text.
    auto docker = record_from_body<DockerProjectPayload>(
        "application/vnd.api+json; charset=utf-8", true,
        R"({"path":"p","name":"n","description":"d","port":"8080"})");
    EXPECT_EQ(docker.port, "8080");

    // A body without a content type is read as JSON.
    EXPECT_EQ(record_from_body<GitInitPayload>("", false, R"({"folderpath":"x"})").folderpath, "x");
}

// Boolean fields take JSON booleans, the integers 1 and 0, and the words yes/no, on/off, t/f, y/n,
// true/false and 1/0 in any letter case; 2, "maybe", the empty string, null and an array each give
// exactly one problem, located at the field.
TEST(RecordsBody, SwitchWords) {
    struct Case {
        json value;
        std::optional<bool> expected;
    } cases[] = {
        {true, true}, {false, false}, {1, true}, {0, false}, {"yes", true}, {"No", false},
        {"ON", true}, {"off", false}, {"t", true}, {"F", false}, {"y", true}, {"n", false},
        {"1", true}, {"0", false}, {"TrUe", true}, {"maybe", std::nullopt}, {2, std::nullopt},
        {"", std::nullopt}, {nullptr, std::nullopt}, {json::array(), std::nullopt},
    };
    for (const Case& c : cases) {
        json body{{"target_path", "t"}, {"name", "n"}, {"is_folder", c.value}};
        SCOPED_TRACE(body.dump());
        auto problems = problems_of_body<CreatePayload>(body.dump());
        if (c.expected) {
            ASSERT_TRUE(problems.empty());
            EXPECT_EQ(record_from_body<CreatePayload>(JSON_TYPE, true, body.dump()).is_folder, *c.expected);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].loc, json::array({"body", "is_folder"}));
        }
    }
}

TEST(RecordsBody, EveryProblemIsCollectedInFieldOrder) {
    auto problems = problems_of_body<ErrorLogPayload>(
        R"({"message":null,"lineno":12.5,"colno":"x","error_str":5})");
    // Five problems from one body show that reading goes on after the first one. source is absent
    // from the body yet comes second, because problems follow the record's field order (message,
    // source, lineno, colno, error_str), not the order of the keys.
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(problems[0].loc, json::array({"body", "message"}));
    EXPECT_EQ(problems[0].type, "string_type");  // null is a problem even where a default exists
    EXPECT_EQ(problems[1].type, "missing");
    EXPECT_EQ(problems[1].loc, json::array({"body", "source"}));
    // 12.5 is a number but not a whole one, so it gives int_from_float and keeps the original
    // input; the string "x" gives int_parsing instead.
    EXPECT_EQ(problems[2].type, "int_from_float");
    EXPECT_EQ(problems[2].input, 12.5);
    EXPECT_EQ(problems[3].type, "int_parsing");
    EXPECT_EQ(problems[4].type, "string_type");
    EXPECT_EQ(problems[4].input, 5);
}

// A problem with the body as a whole is reported once, at "body". An empty body is missing. A JSON
// value that is not an object, or any body under a non-JSON content type, is
// model_attributes_type. Unreadable JSON is json_invalid, located at the byte offset where reading
// failed.
TEST(RecordsBody, BodyLevelProblems) {
    struct Case {
        std::string body;
        std::string content_type;
        std::string type;
        json loc;
    } cases[] = {
        {"", JSON_TYPE, "missing", json::array({"body"})},
        {"[1,2]", JSON_TYPE, "model_attributes_type", json::array({"body"})},
        {"\"text\"", JSON_TYPE, "model_attributes_type", json::array({"body"})},
        {"7", JSON_TYPE, "model_attributes_type", json::array({"body"})},
        {R"({"filepath":"a","code":""})", "text/plain", "model_attributes_type", json::array({"body"})},
        {"{\"filepath\": ", JSON_TYPE, "json_invalid", json::array({"body", 13})},
        {"{\"a\" 1}", JSON_TYPE, "json_invalid", json::array({"body", 5})},
        {"{\"filepath\":\"\xff\"}", JSON_TYPE, "json_invalid", json::array({"body", 13})},
    };
    // Offsets: the 13 bytes of {"filepath": run out at offset 13, the stray 1 in {"a" 1} sits at
    // offset 5, and the invalid byte in {"filepath":"\xff"} is at offset 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto problems = problems_of_body<SavePayload>(c.body, c.content_type);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].type, c.type);
        EXPECT_EQ(problems[0].loc, c.loc);
    }
    // {} is valid where every field has a default, an empty body never is.
    EXPECT_TRUE(problems_of_body<SettingsPayload>("{}").empty());
    EXPECT_EQ(problems_of_body<SettingsPayload>("").size(), 1u);
}

TEST(RecordsBody, TextFieldsTakeStringsOnly) {
    // A text field takes JSON strings only: a number, boolean, array, object, null or float in
    // port gives one problem at port and is never turned into text.
    for (const char* value : {"1", "true", "[]", "{}", "null", "1.5"}) {
        auto problems = problems_of_body<DockerProjectPayload>(
            std::string(R"({"path":"p","name":"n","description":"d","port":)") + value + "}");
        ASSERT_EQ(problems.size(), 1u) << value;
        EXPECT_EQ(problems[0].loc, json::array({"body", "port"}));
    }
}

// Integer fields accept JSON integers, whole floats such as 3.0, and strings that may carry
// surrounding spaces or a plus sign. INT64_MAX is accepted, while 18446744073709551615 lies beyond
// the int64 range and is rejected.
TEST(RecordsBody, WholeNumbersWithinTheIntegerRange) {
    struct Case {
        std::string value;
        bool ok;
        std::int64_t expected;
    } cases[] = {
        {"3", true, 3}, {"-4", true, -4}, {"3.0", true, 3}, {"\"12\"", true, 12}, {"\" 12 \"", true, 12},
        {"\"+7\"", true, 7}, {"12.5", false, 0}, {"\"12.5\"", false, 0}, {"\"abc\"", false, 0},
        {"\"\"", false, 0}, {"true", false, 0}, {"9223372036854775807", true, INT64_MAX},
        {"18446744073709551615", false, 0}, {"1e400", false, 0},
    };
    for (const Case& c : cases) {
        std::string body = R"({"message":"m","source":"s","colno":1,"error_str":"e","lineno":)" + c.value + "}";
        SCOPED_TRACE(body);
        auto problems = problems_of_body<ErrorLogPayload>(body);
        // 1e400 is beyond the range of a double, so the test asks only for some problem and does
        // not say whether it is the body's or the field's.
        if (c.value == "1e400") {
            EXPECT_FALSE(problems.empty());
            continue;
        }
        EXPECT_EQ(problems.empty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(record_from_body<ErrorLogPayload>(JSON_TYPE, true, body).lineno, c.expected);
        }
    }
}

// Query values are all text but go through the same field rules: "false" becomes false, an absent
// ignore_case takes its default of true, and an absent commit_hash becomes "HEAD".
TEST(RecordsQuery, FilledByTheSameRules) {
    QueryParams params{{"target_dir", "src"}, {"keyword", ""}, {"ignore_case", "false"}};
    GrepQuery grep = record_from_query<GrepQuery>(params);
    EXPECT_EQ(grep.target_dir, "src");
    EXPECT_EQ(grep.keyword, "");  // an empty value is the empty text, not an absent parameter
    EXPECT_FALSE(grep.ignore_case);

    EXPECT_TRUE(record_from_query<GrepQuery>({{"target_dir", "a"}, {"keyword", "k"}}).ignore_case);
    EXPECT_EQ(record_from_query<GitShowQuery>({{"filepath", "f"}}).commit_hash, "HEAD");
    EXPECT_EQ(record_from_query<PathQuery>({}).path, "");

    // With only an unreadable ignore_case, the two absent required fields and the bad switch word
    // give three problems under "query" in field order, and to_json lists them under "detail".
    try {
        record_from_query<GrepQuery>({{"ignore_case", "maybe"}});
        FAIL() << "expected problems";
    } catch (const ValidationError& error) {
        ASSERT_EQ(error.problems().size(), 3u);
        EXPECT_EQ(error.problems()[0].loc, json::array({"query", "target_dir"}));
        EXPECT_EQ(error.problems()[1].loc, json::array({"query", "keyword"}));
        EXPECT_EQ(error.problems()[2].loc, json::array({"query", "ignore_case"}));
        EXPECT_EQ(error.problems()[2].input, "maybe");
        json answer = error.to_json();
        EXPECT_EQ(answer["detail"].size(), 3u);
    }
}

}  // namespace
}  // namespace orindel
