/*
 * Tests the settings HTTP endpoint of a server run in a temporary workspace. GET /api/settings
 * answers with eight settings, and POST stores them in config.ini under the tool directory. Files
 * written before server() is first called are what the server reads, so each test prepares
 * config.ini first and then starts the server. The checks cover the exact saved text and its 0600
 * mode, keeping keys the program does not know, and failed saves that leave the old file whole.
 * They also check that an unparsable file stops the start, and that secret-looking values never
 * reach answers, logs or error output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/server_process.h"
#include "support/expected_files.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::run_to_end;
using test::ServerProcess;
using test::write_file;

using test::ServerStart;
using test::WorkspaceServer;

fs::path config_file(const WorkspaceServer& ws) { return ws.tool() / "config.ini"; }


// Records a failure and returns null when no answer arrives; a non-200 status is reported with its
// body, but that body is still parsed.
ordered_json get_settings(httplib::Client& client) {
    auto res = client.Get("/api/settings");
    EXPECT_TRUE(res);
    if (!res) return nullptr;
    EXPECT_EQ(res->status, 200) << res->body;
    return ordered_json::parse(res->body);
}

// Posts the raw text, so tests control exactly which keys the body holds; an empty result means no
// answer, and callers assert on it.
httplib::Result post_settings(httplib::Client& client, const std::string& body) {
    return client.Post("/api/settings", body, "application/json");
}

// Before any save no file exists and GET answers defaults; saving an empty object writes all
// defaults, readable only by the owner once the mode is masked with 07777.
TEST(SettingsApi, DefaultsWithoutAFileAndTheSixteenLinesOfTheFirstSave) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    ServerProcess& server = ws.server();
    auto client = server.client();

    EXPECT_EQ(get_settings(client).dump(),
              R"({"ai_provider":"gemini","api_key":"","gemini_model":"gemini-3.5-flash-lite",)"
              R"("openai_api_key":"","openai_model":"gpt-5.4-mini","allow_run_terminal":true,)"
              R"("allow_open_browser":true,"allow_docker_integration":false})");
    EXPECT_FALSE(fs::exists(config_file(ws)));

    auto saved = post_settings(client, "{}");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    EXPECT_EQ(saved->body, R"({"status":"success"})");
    EXPECT_EQ(read_file(config_file(ws)), test::FIRST_SAVE_OF_DEFAULTS);
    struct stat info {};
    ASSERT_EQ(::stat(config_file(ws).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The hand-written comment line is dropped and keys are written in lower case, so "API_KEY"
// becomes "api_key". The unknown base_url and [EXTRA] stay in place, and [AI] and [GENERAL] are
// appended after the existing sections. Settings missing from the body are saved as defaults, so
// both old api keys become empty. " openai " is stored untrimmed.
TEST(SettingsApi, SavingStoresAllEightAndKeepsWhatTheProgramDoesNotKnow) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    write_file(config_file(ws),
               "; hand-edited\n[GEMINI]\nAPI_KEY = old-gemini-key\nbase_url = http://127.0.0.1:1\n"
               "[OPENAI]\napi_key = old-openai-key\n[EXTRA]\nName = kept\n");
    ServerProcess& server = ws.server();
    auto client = server.client();
    EXPECT_EQ(get_settings(client)["api_key"], "old-gemini-key");

    auto saved = post_settings(client, R"({"ai_provider": " openai ", "openai_model": "my model",
        "allow_run_terminal": false, "allow_docker_integration": true})");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200) << saved->body;
    EXPECT_EQ(read_file(config_file(ws)),
              "[GEMINI]\napi_key = \nbase_url = http://127.0.0.1:1\nmodel = gemini-3.5-flash-lite\n\n"
              "[OPENAI]\napi_key = \nmodel = my model\n\n"
              "[EXTRA]\nname = kept\n\n"
              "[AI]\nprovider =  openai \n\n"
              "[GENERAL]\nallow_run_terminal = False\nallow_open_browser = True\n"
              "allow_docker_integration = True\n\n");
    EXPECT_EQ(get_settings(client).dump(),
              R"({"ai_provider":" openai ","api_key":"","gemini_model":"gemini-3.5-flash-lite",)"
              R"("openai_api_key":"","openai_model":"my model","allow_run_terminal":false,)"
              R"("allow_open_browser":true,"allow_docker_integration":true})");
}

TEST(SettingsApi, ABarePercentStopsTheSaveAtThatSettingWithoutShowingIt) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    ServerProcess& server = ws.server();
    auto client = server.client();

    // The fourth of the eight: the three before it are stored, the rest not.
    auto refused = post_settings(client, R"({"ai_provider": "openai", "api_key": "gemini-key",
        "gemini_model": "g", "openai_api_key": "sk-secret-50%", "openai_model": "o",
        "allow_run_terminal": false})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    // The 500 answer carries a generic Japanese prefix and must not echo the refused value.
    std::string detail = ordered_json::parse(refused->body)["detail"];
    EXPECT_TRUE(detail.starts_with("サーバー内部エラー: ")) << detail;
    EXPECT_EQ(detail.find("sk-secret"), std::string::npos) << detail;

    // The partial write shows in the file: [AI] and [GEMINI] hold values, while [OPENAI] and
    // [GENERAL] are written as empty headers.
    EXPECT_EQ(read_file(config_file(ws)),
              "[AI]\nprovider = openai\n\n[GEMINI]\napi_key = gemini-key\nmodel = g\n\n"
              "[OPENAI]\n\n[GENERAL]\n\n");
    // Settings after the failing one read back as defaults, not as the posted values.
    ordered_json settings = get_settings(client);
    EXPECT_EQ(settings["openai_api_key"], "");
    EXPECT_EQ(settings["openai_model"], "gpt-5.4-mini");
    EXPECT_EQ(settings["allow_run_terminal"], true);

    std::string log = server.error_log();
    EXPECT_NE(log.find("Server Error on POST /api/settings"), std::string::npos) << log;
    EXPECT_EQ(log.find("sk-secret"), std::string::npos) << log;
}

TEST(SettingsApi, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    // The server may write files of a few kilobytes at most; a longer write
    // fails with EFBIG instead of ending the process.
    ws.options().executable = "/bin/sh";
    // The shell ignores SIGXFSZ, limits written files to 4 blocks and then execs the server; with
    // sh -c the first argument after the script becomes $0, here the server path.
    ws.options().arguments = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\"", ORINDEL_SERVER_EXE};
    ServerProcess& server = ws.server();
    auto client = server.client();
    auto first = post_settings(client, "{}");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);

    // A 10000-byte key pushes the file past that limit.
    const std::string long_key(10000, 'k');
    auto failed = post_settings(client, R"({"api_key": ")" + long_key + R"("})");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->body.find(long_key), std::string::npos);
    // The first save's file is unchanged, and no file starting with ".config.ini" is left in the
    // tool directory.
    EXPECT_EQ(read_file(config_file(ws)), test::FIRST_SAVE_OF_DEFAULTS);
    for (const auto& entry : fs::directory_iterator(ws.tool()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".config.ini")) << entry.path();
    // The value stays in the memory of the running program.
    EXPECT_EQ(get_settings(client)["api_key"], long_key);
}

// A bare "%" in a hand-written value does not stop the start, since the request gets an answer,
// but reading the settings then fails with 500.
TEST(SettingsApi, AHandWrittenValueThatCannotBeReadAnswers500) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    write_file(config_file(ws), "[GEMINI]\nmodel = 50%\n");
    ServerProcess& server = ws.server();
    auto res = server.client().Get("/api/settings");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_TRUE(res->body.find("サーバー内部エラー: ") != std::string::npos) << res->body;
}

// The cases are a leading byte-order mark, a key before any section, a repeated section, a key
// repeated in another letter case, and a line without "=". Each must exit with code 1 and write
// nothing to standard output. Standard error must name the file and the line with its reason,
// without the secret, and the file must stay untouched.
TEST(SettingsStartUp, AFileThatCannotBeParsedStopsTheStart) {
    struct Case {
        std::string file;
        std::string line_and_reason;
    } cases[] = {
        {"\xEF\xBB\xBF[AI]\nprovider = gemini\n", "line 1: the file starts with a byte-order mark"},
        {"provider = gemini\n", "line 1: "},
        {"[AI]\nprovider = a\n\n[AI]\n", "line 4: the section [AI] is written twice"},
        {"[GEMINI]\napi_key = a\nAPI_KEY = b\n", "line 3: the key \"api_key\" is written twice"},
        {"[GEMINI]\napi_key sk-secret\n", "line 2: "},
    };
    for (const Case& c : cases) {
        WorkspaceServer ws(ServerStart::OnFirstUse);
        write_file(config_file(ws), c.file);
        auto run = run_to_end(ORINDEL_SERVER_EXE, {}, ws.tool(), {}, std::chrono::seconds(30));
        EXPECT_EQ(run.exit_code, 1) << c.file;
        EXPECT_EQ(run.out, "") << "the service must not start";
        EXPECT_NE(run.err.find(config_file(ws).string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.line_and_reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("sk-secret"), std::string::npos) << run.err;
        EXPECT_EQ(read_file(config_file(ws)), c.file) << "the file must stay as it is";
    }
}

}  // namespace
}  // namespace orindel
