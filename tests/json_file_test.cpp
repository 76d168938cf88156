/*
 * Checks how json_file_text lays out JSON for each SystemName, and which files read_json_file
 * accepts or refuses, using files written into a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/json_file.h"
#include "app/platform/path_text.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::TempDir;
using test::write_file;

// Indentation is four spaces. Non-ASCII text and '/' stay as written, and only the quote, the
// backslash and the newline are escaped. Empty containers stay on one line, and no line break
// comes at the end. Windows gets CR LF line ends.
TEST(JsonFileText, IndentedByFourUnescapedWithoutFinalLineBreak) {
    ordered_json value = ordered_json::array(
        {ordered_json{{"value", "a/b"}, {"label", "\u63a8\u5968\u30fb\"q\"\\\n"}},
         ordered_json{{"empty", ordered_json::array()}, {"none", ordered_json::object()}, {"n", nullptr}}});
    EXPECT_EQ(json_file_text(value, SystemName::Other),
              "[\n"
              "    {\n"
              "        \"value\": \"a/b\",\n"
              "        \"label\": \"\u63a8\u5968\u30fb\\\"q\\\"\\\\\\n\"\n"
              "    },\n"
              "    {\n"
              "        \"empty\": [],\n"
              "        \"none\": {},\n"
              "        \"n\": null\n"
              "    }\n"
              "]");
    EXPECT_EQ(json_file_text(ordered_json::array({1}), SystemName::Windows), "[\r\n    1\r\n]");
    EXPECT_EQ(json_file_text(ordered_json::array(), SystemName::Darwin), "[]");
}

// White space made of CR LF around the document is accepted. ordered_json keeps "z" before "a", so
// dump() shows the file's own member order.
TEST(ReadJsonFile, KeepsMemberOrderAndRefusesWhatIsNotPlainJson) {
    TempDir dir;
    write_file(dir / "ok.json", "\r\n{\"z\": 1, \"a\": [true, null, \"\u65e5\"]}\r\n");
    EXPECT_EQ(read_json_file(path_text(dir / "ok.json")).dump(), "{\"z\":1,\"a\":[true,null,\"\u65e5\"]}");

    struct Case {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"bom.json", "\xEF\xBB\xBF[]"},
        {"latin1.json", "[\"\xe9\"]"},
        {"syntax.json", "[1,]"},
        {"empty.json", ""},
        {"two.json", "[] []"},
    };
    for (const Case& c : refused) {
        write_file(dir / c.name, c.bytes);
        EXPECT_THROW(read_json_file(path_text(dir / c.name)), std::runtime_error) << c.name;
    }
    // dir.str() names the folder itself, which must also be refused.
    EXPECT_THROW(read_json_file(dir.str()), std::runtime_error);
    EXPECT_THROW(read_json_file(path_text(dir / "missing.json")), std::runtime_error);
}

}  // namespace
}  // namespace orindel
