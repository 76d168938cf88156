// The text files that the Windows server writes under Wine have Windows line
// ends: config.ini after a settings change, the model lists written when
// missing, the export in the user profile's Downloads folder, and the error
// log, the lines of a trace and of a front-end report included. The texts
// are those of the Linux service, with CR LF for every LF.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/api_calls.h"
#include "support/expected_files.h"
#include "support/temp_dir.h"
#include "windows_server/line_ends.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::with_crlf;
using test::write_file;

const std::string TIME = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

class WindowsServerWrittenFiles : public test::WindowsServerSuite {
protected:
    static fs::path config_file() { return workspace().tool() / "config.ini"; }

    // A fresh start that reads `config` (none when empty) as its config.ini.
    static void restart_with_config(const std::string& config) {
        workspace().stop();
        fs::remove(config_file());
        if (!config.empty()) write_file(config_file(), config);
    }
};

TEST_F(WindowsServerWrittenFiles, ConfigIniAfterASettingsChange) {
    struct Case {
        const char* name;
        std::string before;  // empty: no config.ini at the start
        ordered_json body;
        std::string after;   // with LF, as the Linux service writes it
    } cases[] = {
        {"the first save of the defaults", "", ordered_json::object(), test::FIRST_SAVE_OF_DEFAULTS},
        // Edited by hand with Windows line ends: no value takes a CR with it.
        {"a hand-edited file",
         with_crlf("; hand-edited\n[GEMINI]\nAPI_KEY = old-gemini-key\nbase_url = http://127.0.0.1:1\n"
                   "[OPENAI]\napi_key = old-openai-key\n[EXTRA]\nName = kept\n"),
         {{"ai_provider", " openai "}, {"api_key", "old-gemini-key"}, {"openai_model", "my model"},
          {"allow_run_terminal", false}, {"allow_docker_integration", true}},
         "[GEMINI]\napi_key = old-gemini-key\nbase_url = http://127.0.0.1:1\nmodel = gemini-3.5-flash-lite\n\n"
         "[OPENAI]\napi_key = \nmodel = my model\n\n"
         "[EXTRA]\nname = kept\n\n"
         "[AI]\nprovider =  openai \n\n"
         "[GENERAL]\nallow_run_terminal = False\nallow_open_browser = True\n"
         "allow_docker_integration = True\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_with_config(c.before);
        if (!c.before.empty()) {
            test::JsonAnswer read = test::get_json(server(), "/api/settings");
            EXPECT_EQ(read.body.value("api_key", ""), "old-gemini-key") << read.body.dump();
        }
        test::JsonAnswer saved = test::post_json(server(), "/api/settings", c.body);
        EXPECT_EQ(saved.status, 200) << saved.body.dump();
        EXPECT_EQ(read_file(config_file()), with_crlf(c.after));
    }
}

TEST_F(WindowsServerWrittenFiles, ModelListsWrittenWhenMissing) {
    struct Case {
        const char* target;
        const char* file;
        std::string text;  // with LF
    } cases[] = {
        {"/api/gemini_models", "gemini_models.json", test::GEMINI_MODELS_FILE},
        {"/api/openai_models", "openai_models.json", test::OPENAI_MODELS_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(workspace().tool() / c.file);
        test::JsonAnswer answer = test::get_json(server(), c.target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, ordered_json::parse(c.text));
        // No line break after the closing bracket.
        EXPECT_EQ(read_file(workspace().tool() / c.file), with_crlf(c.text));
    }
}

// The folder of the Wine prefix that stands for drive C:, as scripts/wine-run
// chooses the prefix.
fs::path drive_c() {
    const char* chosen = std::getenv("ORINDEL_WINE_PREFIX");
    const fs::path prefix = chosen && *chosen
                                ? fs::path(chosen)
                                : fs::path(ORINDEL_WINE_RUN).parent_path().parent_path() / "build-windows/wine-prefix";
    return prefix / "drive_c";
}

// Wine names the user profile after the Linux account.
std::string account_name() {
    const passwd* account = ::getpwuid(::geteuid());
    return account ? account->pw_name : "";
}

// Removes a file when the test ends, however it ends.
struct RemovedAtEnd {
    fs::path file;
    ~RemovedAtEnd() {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
};

TEST_F(WindowsServerWrittenFiles, TheExportInTheProfilesDownloadsFolder) {
    // The prefix's Downloads folder may be a link to the Linux home folder,
    // which every test run shares: the project's name is this run's own.
    const std::string name = "proj-" + workspace().base().filename().string();
    const fs::path proj = workspace().base() / name;
    write_file(proj / "a.py", "print('x')\r\nline2\rline3");
    write_file(proj / "notes.txt", "not exported");
    write_file(proj / "lib/x.py", "below lib");
    write_file(proj / "sub/README.MD", "# T\n");
    const std::string written = "C:/users/" + account_name() + "/Downloads/NotebookLM_Source_" + name + ".md";
    const RemovedAtEnd output{drive_c() / written.substr(3)};

    test::JsonAnswer answer =
        test::post_json(server(), "/api/export_notebook", {{"filepath", test::windows_path(proj)}, {"code", ""}});
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"},
                                         {"message", "ダウンロードフォルダに " + written +
                                                         " を出力しました！\nこれをNotebookLMにアップロードしてください。"},
                                         {"path", written}}));

    // Every line end is CR LF, those of the files' texts included.
    static const std::regex time_line("\r\n- 出力日時: " + TIME + "\r\n\r\n");
    const std::string text = read_file(output.file);
    EXPECT_TRUE(std::regex_search(text, time_line)) << text;
    EXPECT_EQ(std::regex_replace(text, time_line, "\r\n- 出力日時: TIME\r\n\r\n"),
              with_crlf("# プロジェクトソースコード (NotebookLM 解析用)\n\n- 対象ディレクトリ: " + name +
                        "\n\n- 出力日時: TIME\n\n"
                        "\n## File: a.py\n```py\nprint('x')\nline2\nline3\n```\n"
                        "\n## File: sub/README.MD\n```MD\n# T\n\n```\n"));
}

TEST_F(WindowsServerWrittenFiles, ErrorLogEntriesOverSeveralLines) {
    restart_with_config("");
    auto client = workspace().server().client();
    auto report = client.Post(
        "/api/log/error",
        R"({"message":"x","source":"a.js","lineno":"12","colno":7,"error_str":"e\n    at f (a.js:1)\n    at g"})",
        "application/json");
    ASSERT_TRUE(report) << httplib::to_string(report.error());
    EXPECT_EQ(report->status, 200) << report->body;
    const std::string report_entry = with_crlf(TIME + R"( \[ERROR\] \[Frontend JS Error\] x
  File: a.js, Line: 12, Col: 7
  Trace: e
    at f \(a.js:1\)
    at g

)");
    EXPECT_TRUE(std::regex_match(workspace().error_log(), std::regex(report_entry))) << workspace().error_log();

    // An unexpected failure: its trace follows on lines of its own.
    auto failed = client.Get("/api/load?filepath=a%00b");
    ASSERT_TRUE(failed) << httplib::to_string(failed.error());
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(test::json_of(failed), (nlohmann::json{{"detail", "サーバー内部エラー: embedded null byte"}}));
    const std::string failure_entry =
        with_crlf(TIME + R"( \[ERROR\] Server Error on GET /api/load
Traceback \(innermost last\):
  in load_code
[^\r\n]+: embedded null byte

)");
    EXPECT_TRUE(std::regex_match(workspace().error_log(), std::regex(report_entry + failure_entry)))
        << workspace().error_log();
}

}  // namespace
}  // namespace orindel
