// POST /api/export_notebook over the real service, and the pieces it is made of.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "app/platform/home_folder.h"
#include "app/platform/os_error.h"
#include "app/platform/replace_file.h"
#include "app/services/export/notebook_export.h"
#include "support/same_text.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::ServerProcess;
using test::TempDir;
using test::write_file;

// The head expected for the project proj, its time written as TIME to match with_time_masked; it
// ends in a blank line, after which each file section starts with its own newline.
const std::string HEAD_OF_PROJ =
    "# プロジェクトソースコード (NotebookLM 解析用)\n\n- 対象ディレクトリ: proj\n\n- 出力日時: TIME\n\n";

// A program folder "tool", the project "proj" beside it and a home folder
// whose Downloads folder the test makes (or not). The desktop's settings are
// looked for in the home folder's .config, whatever the machine's own are.
class ExportNotebook : public ::testing::Test {
protected:
    // Started at the first request, with the home folder chosen by then.
    ServerProcess& server() {
        // Set on every call, but the process starts only at the first, so a test that changes home
        // must do so before its first request, as
        // FileTargetExportsItsFolderAndAnEarlierExportIsReplaced does.
        ws.options().environment = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
        return ws.server();
    }

    httplib::Result post(const std::string& body) {
        return server().client().Post("/api/export_notebook", body, "application/json");
    }

    httplib::Result export_path(const std::string& filepath) {
        // code is sent empty; a body without it is refused with 422.
        return post(json{{"filepath", filepath}, {"code", ""}}.dump());
    }

    // The output with its time line checked and replaced by TIME.
    static std::string with_time_masked(const std::string& text) {
        static const std::regex time_line("\n- 出力日時: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n\n");
        std::smatch found;
        // Checked with EXPECT so a missing line is reported while the text is still returned.
        EXPECT_TRUE(std::regex_search(text, found, time_line)) << text.substr(0, 200);
        // Only the first time line is replaced: an earlier export embedded in the text keeps its
        // own time, which the second export in the file-target test relies on.
        return std::regex_replace(text, time_line, "\n- 出力日時: TIME\n\n", std::regex_constants::format_first_only);
    }

    test::WorkspaceServer ws{test::ServerStart::OnFirstUse};
    fs::path proj = ws / "proj";
    fs::path home = ws / "home";
    fs::path output = home / "Downloads" / "NotebookLM_Source_proj.md";
};

TEST_F(ExportNotebook, WritesTheExactText) {
    // One exported file per folder, so that the listing order does not matter.
    write_file(proj / "a.py", "print('x')\r\nline2\rline3");
    // Of the files here only .py, .md, .js and .sql ones are exported, and the suffix check
    // ignores case, as README.MD shows.
    write_file(proj / "b.h", "not exported");
    write_file(proj / "notes.txt", "not exported");
    write_file(proj / "lib/x.py", "below lib");
    // node_modules, vendor and tool here, and lib both here and under sub, are passed over.
    write_file(proj / "node_modules/y.js", "skipped");
    write_file(proj / "vendor/z.js", "skipped");
    write_file(proj / "tool/t.js", "the program's own folder name");
    write_file(proj / "sub/README.MD", "# T\n");
    write_file(proj / "sub/lib/q.js", "below lib at depth");
    // A file named just .md is exported with the tag md, and its invalid byte \xFF becomes U+FFFD.
    write_file(proj / "sub/deeper/.md", "a\xFF" "b");
    std::string at_limit;
    while (at_limit.size() < 512000) at_limit += "123456789\n";
    write_file(proj / "sub/deeper/more/big.js", at_limit);
    write_file(proj / "sub/deeper/more/too_big.js", at_limit + " ");
    write_file(proj / "sub/deeper/more/most/q.sql", "SELECT 1;\n");
    // The link to sub is not followed, so sub's files appear once.
    fs::create_symlink(proj / "sub", proj / "link-to-sub");
    fs::create_directories(home / "Downloads");

    auto res = export_path("proj");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"status":"success","message":"ダウンロードフォルダに )" + output.string() +
                             R"( を出力しました！\nこれをNotebookLMにアップロードしてください。","path":")" + output.string() + R"("})");
    // The expected text is half a megabyte: compared by offset, not by a line diff.
    EXPECT_TRUE(test::same_text(with_time_masked(read_file(output)),
                                HEAD_OF_PROJ +
                                    "\n## File: a.py\n```py\nprint('x')\nline2\nline3\n```\n"
                                    "\n## File: sub/README.MD\n```MD\n# T\n\n```\n"
                                    "\n## File: sub/deeper/.md\n```md\na\uFFFDb\n```\n"
                                    "\n## File: sub/deeper/more/big.js\n```js\n" + at_limit + "\n```\n"
                                    "\n## File: sub/deeper/more/most/q.sql\n```sql\nSELECT 1;\n\n```\n"));
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(ExportNotebook, FolderWithoutSourcesGivesTheHeadOnly) {
    write_file(proj / "notes.txt", "x");
    fs::create_directories(home / "Downloads");
    // Given as an absolute path here, where the other tests pass it relative to the base folder.
    ASSERT_EQ(export_path(proj.string())->status, 200);
    EXPECT_EQ(with_time_masked(read_file(output)), HEAD_OF_PROJ);
}

TEST_F(ExportNotebook, FileTargetExportsItsFolderAndAnEarlierExportIsReplaced) {
    // The home folder is the project itself, so the first export lies inside
    // the folder that the second one exports.
    home = proj;
    output = home / "Downloads" / "NotebookLM_Source_proj.md";
    write_file(proj / "a.js", "let a;\n");
    fs::create_directories(home / "Downloads");

    // A file path exports the folder that contains it.
    ASSERT_EQ(export_path("proj/a.js")->status, 200);
    std::string first = read_file(output);
    EXPECT_EQ(with_time_masked(first), HEAD_OF_PROJ + "\n## File: a.js\n```js\nlet a;\n\n```\n");

    ASSERT_EQ(export_path("proj/a.js")->status, 200);
    std::string second = with_time_masked(read_file(output));
    // The second export reads the first output as a .md source and includes it whole, time line
    // and all.
    EXPECT_NE(second.find("\n## File: Downloads/NotebookLM_Source_proj.md\n```md\n" + first + "\n```\n"),
              std::string::npos);
    // Replacing the output leaves a single file in Downloads.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "Downloads"), fs::directory_iterator()), 1);
}

TEST_F(ExportNotebook, WritesIntoTheDesktopsDownloadFolderMadeWhenMissing) {
    write_file(proj / "a.js", "x");
    fs::create_directories(home);
    struct Case {
        std::string name;
        std::string user_dirs;  // "" : no user-dirs.dirs
        fs::path folder;
    } cases[] = {
        {"no desktop settings: Downloads, made", "", home / "Downloads"},
        {"the folder the desktop names in its language", "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n", home / "ダウンロード"},
        {"a relative setting is passed over", "XDG_DOWNLOAD_DIR=\"elsewhere\"\n", home / "Downloads"},
    };
    // The server started at the first case keeps running, so the user-dirs file is read again for
    // each export.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // home is removed each time so that a folder made by one case cannot serve the next.
        fs::remove_all(home);
        if (!c.user_dirs.empty()) write_file(home / ".config/user-dirs.dirs", c.user_dirs);
        // Only the home folder exists before the request; the chosen download folder is made by
        // the export.
        fs::create_directories(home);
        auto res = export_path("proj");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        const fs::path written = c.folder / "NotebookLM_Source_proj.md";
        json answer = json::parse(res->body);
        EXPECT_EQ(answer["path"], written.string());
        EXPECT_EQ(answer["message"], "ダウンロードフォルダに " + written.string() +
                                         " を出力しました！\nこれをNotebookLMにアップロードしてください。");
        EXPECT_NE(read_file(written).find("## File: a.js\n"), std::string::npos);
    }
    // The relative setting was never used to make a folder.
    EXPECT_FALSE(fs::exists(home / "elsewhere"));
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(ExportNotebook, ADownloadFolderThatCannotBeMadeFailsTheExport) {
    write_file(proj / "a.js", "x");
    // A plain file sits where the Downloads folder would have to be made.
    write_file(home / "Downloads", "a file where the folder would be");
    auto res = export_path("proj");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    const std::string detail = json::parse(res->body)["detail"];
    EXPECT_TRUE(detail.starts_with("出力に失敗しました: ")) << detail;
    EXPECT_EQ(read_file(home / "Downloads"), "a file where the folder would be");
    std::string log = server().error_log();
    EXPECT_NE(log.find("[ERROR] NotebookLM出力エラー: "), std::string::npos) << log;
    // The log holds the cause line and the API error line carrying the same detail as the answer.
    EXPECT_NE(log.find("[ERROR] API Error [500] on POST /api/export_notebook - Detail: " + detail), std::string::npos) << log;
}

// A missing target answers 404, and a body without code answers 422.
TEST_F(ExportNotebook, RefusedRequests) {
    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {R"({"filepath": "gone", "code": ""})", 404},
        {R"({"filepath": "proj"})", 422},
    };
    fs::create_directories(proj);
    for (const Case& c : cases) {
        auto res = post(c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.body;
    }
    EXPECT_EQ(json::parse(export_path("gone")->body)["detail"], "対象のファイルまたはフォルダが見つかりません。");
}

TEST(NotebookExportNames, FolderNameFileNameAndFenceTag) {
    struct Case {
        SystemName system;
        std::string folder;
        std::string file_name;
    } cases[] = {
        {SystemName::Other, "/home/u/proj", "NotebookLM_Source_proj.md"},
        {SystemName::Other, "/", "NotebookLM_Source_.md"},
        {SystemName::Darwin, "/Users/u/my app", "NotebookLM_Source_my app.md"},
        {SystemName::Windows, "C:\\work\\proj", "NotebookLM_Source_proj.md"},
        {SystemName::Windows, "C:\\", "NotebookLM_Source_.md"},
        {SystemName::Windows, "\\\\server\\share\\proj", "NotebookLM_Source_proj.md"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notebook_file_name(last_path_component(c.system, c.folder)), c.file_name) << c.folder;
    // fence_tag is the text after the last dot with its case kept, and a name starting with a dot
    // yields the rest.
    EXPECT_EQ(fence_tag("Main.PHP"), "PHP");
    EXPECT_EQ(fence_tag("app.min.js"), "js");
    EXPECT_EQ(fence_tag(".md"), "md");
}

TEST(NotebookExportText, HeadForARootFolderWithAFixedClock) {
    TempDir empty;
    std::string text;
    // An empty folder and the fixed time string give the head alone, and the drive root's empty
    // name leaves the folder line blank; pieces arrive through the callback and are joined here.
    write_notebook_text(empty.str(), last_path_component(SystemName::Windows, "D:\\"), "2024-05-01 09:03:07", "",
                        [&](std::string_view piece) { text += piece; });
    EXPECT_EQ(text, "# プロジェクトソースコード (NotebookLM 解析用)\n\n- 対象ディレクトリ: \n\n- 出力日時: 2024-05-01 09:03:07\n\n");
}

// Elsewhere HOME is used and an empty HOME counts as none; on Windows USERPROFILE comes first,
// then HOMEDRIVE joined with HOMEPATH, and HOME alone gives none.
TEST(HomeFolder, FromTheEnvironmentOfEachSystem) {
    using Environment = std::map<std::string, std::string>;
    struct Case {
        SystemName system;
        Environment environment;
        std::optional<std::string> home;
    } cases[] = {
        {SystemName::Other, {{"HOME", "/home/u"}, {"USERPROFILE", "x"}}, "/home/u"},
        {SystemName::Darwin, {{"HOME", "/Users/u"}}, "/Users/u"},
        {SystemName::Other, {{"HOME", ""}}, std::nullopt},
        {SystemName::Other, {}, std::nullopt},
        {SystemName::Windows, {{"USERPROFILE", "C:\\Users\\u"}, {"HOME", "/x"}}, "C:\\Users\\u"},
        {SystemName::Windows, {{"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\Users\\u"}}, "D:\\Users\\u"},
        {SystemName::Windows, {{"HOME", "C:\\x"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names missing from the table read as unset, apart from a name set to an empty string.
        auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(home_folder_from_environment(c.system, lookup), c.home);
    }
}

TEST(FileReplacement, ReplacesWholeOrNotAtAll) {
    TempDir dir;
    fs::path target = dir / "out.md";
    write_file(target, "old");
    write_file_replacing(target.string(), "new");
    EXPECT_EQ(read_file(target), "new");

    {
        // A FileReplacement that is written but never committed leaves the target untouched when
        // it goes out of scope.
        FileReplacement unfinished(target.string());
        unfinished.write("half");
    }  // never committed
    EXPECT_EQ(read_file(target), "new");

    fs::path folder_in_the_way = dir / "taken.md";
    write_file(folder_in_the_way / "inside", "x");
    // A folder at the target path makes the replacement throw OsError.
    EXPECT_THROW(write_file_replacing(folder_in_the_way.string(), "new"), OsError);

    try {
        write_file_replacing((dir / "missing/out.md").string(), "x");
        ADD_FAILURE() << "no error";
    } catch (const OsError& error) {
        // The message gives errno 2 with its system text and the quoted path.
        EXPECT_EQ(std::string(error.what()),
                  "[Errno 2] No such file or directory: '" + (dir / "missing/out.md").string() + "'");
    }
    // Nothing but the target and the folder in the way is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace orindel
