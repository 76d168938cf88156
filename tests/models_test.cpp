/*
 * Tests how the model lists are loaded and served. load_or_create_models answers an existing
 * file's JSON as it stands. It answers the built-in list when the file is missing, refused by the
 * parser, or a folder, and writes the built-in list only where nothing is at the path. The
 * endpoints read the file on each request, so edits show on the next request without a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/models.h"
#include "support/expected_files.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::TempDir;
using test::write_file;



TEST(ModelCatalogue, FallbackModelsAreTheFirstBuiltInEntries) {
    EXPECT_EQ(GEMINI_FALLBACK_MODEL, "gemini-3.5-flash-lite");
    EXPECT_EQ(OPENAI_FALLBACK_MODEL, "gpt-5.4-mini");
}

// A missing file is written byte for byte as the expected text in support, and the answer is the
// built-in list in JSON form.
TEST(LoadOrCreateModels, AMissingFileIsWrittenFromTheBuiltInList) {
    TempDir dir;
    EXPECT_EQ(load_or_create_models(dir / "gemini_models.json", DEFAULT_GEMINI_MODELS),
              models_as_json(DEFAULT_GEMINI_MODELS));
    EXPECT_EQ(read_file(dir / "gemini_models.json"), test::GEMINI_MODELS_FILE);
    EXPECT_EQ(load_or_create_models(dir / "openai_models.json", DEFAULT_OPENAI_MODELS),
              models_as_json(DEFAULT_OPENAI_MODELS));
    EXPECT_EQ(read_file(dir / "openai_models.json"), test::OPENAI_MODELS_FILE);
}

// Any JSON the parser takes is answered as it is, whatever its shape. Anything it refuses answers
// the built-in list: a syntax error, a byte-order mark, a byte that is not UTF-8, or an empty
// file. In no case is an existing file rewritten.
TEST(LoadOrCreateModels, EveryStateOfAnExistingFile) {
    const ordered_json builtin = models_as_json(DEFAULT_GEMINI_MODELS);
    struct Case {
        const char* what;
        std::string bytes;
        ordered_json answer;
    } cases[] = {
        {"reordered entries", R"([{"value": "b", "label": "B"}, {"label": "A", "value": "a"}])",
         ordered_json::parse(R"([{"value": "b", "label": "B"}, {"label": "A", "value": "a"}])")},
        {"empty array", "[]", ordered_json::array()},
        {"object", "{\"z\": 1, \"a\": 2}", ordered_json::parse("{\"z\": 1, \"a\": 2}")},
        {"text", "\"only text\"", "only text"},
        {"number", "42", 42},
        {"false", "false", false},
        {"null", "null", nullptr},
        {"syntax error", "[{\"value\": \"x\",]", builtin},
        {"byte-order mark", "\xEF\xBB\xBF[]", builtin},
        {"not UTF-8", "[\"\xe9\"]", builtin},
        {"empty file", "", builtin},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path file = dir / "gemini_models.json";
        write_file(file, c.bytes);
        ordered_json answer = load_or_create_models(file, DEFAULT_GEMINI_MODELS);
        // The serialised texts are compared, so member order and value types must match exactly.
        EXPECT_EQ(answer.dump(), c.answer.dump()) << c.what;
        EXPECT_EQ(read_file(file), c.bytes) << c.what << ": the file must stay as it is";
    }
}

// Neither a folder at the path nor a missing parent folder is an error to the caller, who gets the
// built-in list. A failed write is simply tried again on the next call, which succeeds once the
// folder exists.
TEST(LoadOrCreateModels, AFolderInThePlaceOrNoFolderAnswersTheBuiltInList) {
    TempDir dir;
    const ordered_json builtin = models_as_json(DEFAULT_OPENAI_MODELS);
    fs::create_directory(dir / "openai_models.json");
    EXPECT_EQ(load_or_create_models(dir / "openai_models.json", DEFAULT_OPENAI_MODELS), builtin);
    EXPECT_TRUE(fs::is_empty(dir / "openai_models.json"));

    // The write fails (no such folder); the next call tries again.
    EXPECT_EQ(load_or_create_models(dir / "gone" / "openai_models.json", DEFAULT_OPENAI_MODELS), builtin);
    fs::create_directory(dir / "gone");
    EXPECT_EQ(load_or_create_models(dir / "gone" / "openai_models.json", DEFAULT_OPENAI_MODELS), builtin);
    EXPECT_EQ(read_file(dir / "gone" / "openai_models.json"), test::OPENAI_MODELS_FILE);
}

// The first request writes the Gemini file. Later edits come back re-serialised compactly, with
// non-ASCII text left unescaped. Broken content still answers status 200 with the built-in list
// and leaves the broken file in place.
TEST(ModelListEndpoints, WriteTheFileOnceAndFollowEditsWithoutRestart) {
    test::WorkspaceServer ws;
    auto client = ws.client();

    auto gemini = client.Get("/api/gemini_models");
    ASSERT_TRUE(gemini);
    EXPECT_EQ(gemini->status, 200);
    EXPECT_EQ(ordered_json::parse(gemini->body), models_as_json(DEFAULT_GEMINI_MODELS));
    EXPECT_EQ(read_file(ws.tool() / "gemini_models.json"), test::GEMINI_MODELS_FILE);

    write_file(ws.tool() / "openai_models.json", R"({"custom": ["m1", "m0"]})");
    auto openai = client.Get("/api/openai_models");
    ASSERT_TRUE(openai);
    EXPECT_EQ(openai->status, 200);
    EXPECT_EQ(openai->body, R"({"custom":["m1","m0"]})");

    write_file(ws.tool() / "gemini_models.json", "[{\"value\": \"x\", \"label\": \"\u65e5\"}]");
    gemini = client.Get("/api/gemini_models");
    ASSERT_TRUE(gemini);
    EXPECT_EQ(gemini->body, "[{\"value\":\"x\",\"label\":\"\u65e5\"}]");

    write_file(ws.tool() / "gemini_models.json", "[oops");
    gemini = client.Get("/api/gemini_models");
    ASSERT_TRUE(gemini);
    EXPECT_EQ(gemini->status, 200);
    EXPECT_EQ(ordered_json::parse(gemini->body), models_as_json(DEFAULT_GEMINI_MODELS));
    EXPECT_EQ(read_file(ws.tool() / "gemini_models.json"), "[oops");
    EXPECT_FALSE(ws.error_log_exists());  // the warnings stay below the log's threshold
}

}  // namespace
}  // namespace orindel
