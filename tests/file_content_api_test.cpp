// /api/load, /api/save and /api/image against the real service and real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "support/api_calls.h"
#include "support/same_text.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::get_query;
using test::is_error;
using test::is_success;
using test::json_of;
using test::post_json;
using test::read_file;
using test::WorkspaceServer;
using test::write_file;


httplib::Result load(httplib::Client& client, const std::string& filepath) {
    return get_query(client, "/api/load", {{"filepath", filepath}});
}

httplib::Result save(httplib::Client& client, const std::string& filepath, const std::string& code) {
    return post_json(client, "/api/save", {{"filepath", filepath}, {"code", code}});
}

// A save's success answer: the success envelope with the version now on disk.
::testing::AssertionResult is_saved(const httplib::Result& result) {
    if (!result || result->status != 200) return ::testing::AssertionFailure() << (result ? result->body : "no answer");
    nlohmann::json answer = json_of(result);
    if (answer.size() == 2 && answer.value("status", "") == "success" && answer.contains("version") &&
        answer["version"].is_string())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << answer.dump();
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The names in a folder, to see that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LoadApi, TranslatesLineEndsAndKeepsTheByteOrderMark) {
    WorkspaceServer ws;
    auto client = ws.client();
    struct Case {
        std::string bytes;
        std::string code;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\r\n\r\nb\rc\n", "a\n\nb\nc\n"},
        {"\xEF\xBB\xBFx = 1\r\n", "\xEF\xBB\xBFx = 1\n"},  // the mark stays as U+FEFF
        {"日本語\n", "日本語\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        write_file(ws / "proj/f.txt", c.bytes);
        auto result = load(client, "proj/f.txt");
        ASSERT_TRUE(result) << c.bytes;
        EXPECT_EQ(result->status, 200) << c.bytes;
        nlohmann::json answer = json_of(result);
        EXPECT_EQ(answer["code"], c.code) << c.bytes;
        EXPECT_EQ(answer.size(), 2u) << answer.dump();
    }
    EXPECT_FALSE(ws.server().error_log_exists());
}

TEST(LoadApi, RefusesBytesThatAreNotUtf8AndLogsTheDecoderMessage) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/sjis.txt", "ok\n\x82\xa0\n");  // "あ" in Shift_JIS
    EXPECT_TRUE(is_error(load(client, "proj/sjis.txt"), 500, "読み込みに失敗しました。"));
    const std::string path = (ws / "proj/sjis.txt").string();
    std::string log = ws.error_log();
    EXPECT_NE(log.find("[ERROR] ファイル読み込みエラー (" + path +
                       "): 'utf-8' codec can't decode byte 0x82 in position 3: invalid start byte\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[ERROR] API Error [500] on GET /api/load - Detail: 読み込みに失敗しました。\n"),
              std::string::npos)
        << log;
}

TEST(LoadApi, PathErrorsComeFromThePathCheck) {
    WorkspaceServer ws;
    auto client = ws.client();
    fs::create_directories(ws / "proj/folder");
    EXPECT_TRUE(is_error(load(client, "proj/missing.txt"), 404, test::PATH_NOT_FOUND));
    EXPECT_TRUE(is_error(load(client, "proj/folder"), 400, test::PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(load(client, ""), 400, test::PATH_NOT_A_FILE));  // the base folder
    std::string log = ws.error_log();
    EXPECT_NE(log.find("API Error [404] on GET /api/load - Detail: " + test::PATH_NOT_FOUND), std::string::npos);
    EXPECT_EQ(log.find("ファイル読み込みエラー"), std::string::npos) << "only the frame logs path failures";

    auto without_parameter = client.Get("/api/load");
    ASSERT_TRUE(without_parameter);
    EXPECT_EQ(without_parameter->status, 422);
}

TEST(LoadApi, RefusesAFileLargerThanTheEditorCanHold) {
    WorkspaceServer ws;
    auto client = ws.client();
    fs::create_directories(ws / "proj");
    {
        std::ofstream huge(ws / "proj/huge.log", std::ios::binary);
    }
    fs::resize_file(ws / "proj/huge.log", 60'000'001);  // sparse: costs no disk
    EXPECT_TRUE(is_error(load(client, "proj/huge.log"), 413,
                         "ファイルが大きすぎるため開けません（60,000,000 バイトまで）。"));
    // The connection carries the next request as usual.
    write_file(ws / "proj/small.txt", "small\n");
    auto small = load(client, "proj/small.txt");
    ASSERT_TRUE(small);
    EXPECT_EQ(json_of(small)["code"], "small\n");
}

// Large texts reach the client whole, written in pieces that each end on a
// character boundary, with escapes across the pieces' edges.
TEST(LoadApi, ALargeTextArrivesWhole) {
    WorkspaceServer ws;
    auto client = ws.client();
    std::string text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "行 " + std::to_string(i) + "\t\"q\" \\ ü€😀\n";
    write_file(ws / "proj/big.txt", text);
    auto result = load(client, "proj/big.txt");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(test::same_text(json_of(result)["code"].get<std::string>(), text));
}

// The editor hands back the version it loaded: a file that another program
// changed, deleted or made read-only meanwhile is not overwritten unasked.
TEST(SaveApi, WithTheLoadedVersionAChangedDeletedOrReadOnlyFileIsRefused) {
    const std::string CHANGED =
        "ファイルは開いた後に他のプログラムで変更されています。このまま保存すると、その変更は失われます。";
    const std::string DELETED = "ファイルは開いた後に削除されています。";
    const std::string READ_ONLY = "ファイルは読み取り専用のため保存できません。";
    WorkspaceServer ws;
    auto client = ws.client();
    auto save_over = [&](const std::string& version) {
        return post_json(client, "/api/save",
                         {{"filepath", "proj/a.py"}, {"code", "mine\n"}, {"expected_version", version}});
    };
    struct Case {
        std::string name;
        std::function<void()> meanwhile;
        int status;
        std::string detail;
        std::optional<std::string> on_disk;  // nothing: no file
    } cases[] = {
        {"unchanged", [] {}, 200, "", "mine\r\n"},
        {"rewritten with the same bytes", [&] { write_file(ws / "proj/a.py", "loaded\r\n"); }, 200, "", "mine\r\n"},
        {"changed", [&] { write_file(ws / "proj/a.py", "theirs\n"); }, 409, CHANGED, "theirs\n"},
        {"deleted", [&] { fs::remove(ws / "proj/a.py"); }, 409, DELETED, std::nullopt},
        {"made read-only", [&] { fs::permissions(ws / "proj/a.py", static_cast<fs::perms>(0444)); }, 409, READ_ONLY,
         "loaded\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ws / "proj/a.py");
        write_file(ws / "proj/a.py", "loaded\r\n");
        auto loaded = json_of(load(client, "proj/a.py"));
        ASSERT_TRUE(loaded["version"].is_string());
        c.meanwhile();
        auto result = save_over(loaded["version"]);
        if (c.status == 200) {
            EXPECT_TRUE(is_saved(result));
        } else {
            EXPECT_TRUE(is_error(result, c.status, c.detail));
        }
        EXPECT_EQ(fs::exists(ws / "proj/a.py"), c.on_disk.has_value());
        if (c.on_disk) {
            EXPECT_EQ(read_file(ws / "proj/a.py"), *c.on_disk);
        }
        if (fs::exists(ws / "proj/a.py")) fs::permissions(ws / "proj/a.py", static_cast<fs::perms>(0644));
    }
    // The version a save answers is the one the next save hands back.
    write_file(ws / "proj/a.py", "loaded\n");
    auto first = post_json(client, "/api/save",
                           {{"filepath", "proj/a.py"}, {"code", "one\n"},
                            {"expected_version", json_of(load(client, "proj/a.py"))["version"]}});
    ASSERT_TRUE(is_saved(first));
    auto second = post_json(client, "/api/save", {{"filepath", "proj/a.py"}, {"code", "two\n"},
                                                  {"expected_version", json_of(first)["version"]}});
    ASSERT_TRUE(is_saved(second));
    EXPECT_EQ(read_file(ws / "proj/a.py"), "two\n");
    EXPECT_EQ(json_of(load(client, "proj/a.py"))["version"], json_of(second)["version"]);

    // Without the version a changed file is replaced, as always; a read-only
    // one never is.
    write_file(ws / "proj/b.txt", "theirs\n");
    EXPECT_TRUE(is_saved(save(client, "proj/b.txt", "mine\n")));
    EXPECT_EQ(read_file(ws / "proj/b.txt"), "mine\n");
    fs::permissions(ws / "proj/b.txt", static_cast<fs::perms>(0444));
    EXPECT_TRUE(is_error(save(client, "proj/b.txt", "again\n"), 500, "保存に失敗しました。"));
    EXPECT_EQ(read_file(ws / "proj/b.txt"), "mine\n");
}

TEST(SaveApi, WritesNativeLineEndsAndCreatesMissingFolders) {
    WorkspaceServer ws;
    auto client = ws.client();
    struct Case {
        std::string code;
        std::string bytes;  // on this system LF is the native line end
    } cases[] = {
        {"a\nb\n", "a\nb\n"},
        {"a\r\nb\r\n", "a\nb\n"},  // a CR LF that arrives is one line end
        {"\xEF\xBB\xBFx\n", "\xEF\xBB\xBFx\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(is_saved(save(client, "proj/new/deeper/f.txt", c.code)));
        EXPECT_EQ(read_file(ws / "proj/new/deeper/f.txt"), c.bytes);
        EXPECT_EQ(fs::file_size(ws / "proj/new/deeper/f.txt"), c.bytes.size());
    }
    EXPECT_EQ(names_in(ws / "proj/new/deeper"), std::vector<std::string>{"f.txt"});
}

TEST(SaveApi, LoadThenSaveKeepsTheFileByteForByte) {
    WorkspaceServer ws;
    auto client = ws.client();
    const std::string original = "\xEF\xBB\xBF// 日本語\nint x;\n\n";
    write_file(ws / "proj/a.c", original);
    auto loaded = load(client, "proj/a.c");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(is_saved(save(client, "proj/a.c", json_of(loaded)["code"].get<std::string>())));
    EXPECT_EQ(read_file(ws / "proj/a.c"), original);
}

// The page loads (LF only), changes one line and saves: the file keeps the
// line end all its lines share; new, unbroken and mixed files get the native
// one (LF on this system).
TEST(SaveApi, KeepsTheLineEndOfTheFileItReplaces) {
    WorkspaceServer ws;
    auto client = ws.client();
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nothing: the file does not exist yet
        std::string code;                   // the editor's text after the change
        std::string after;
    } cases[] = {
        {"CR LF file, one line edited", "one\r\ntwo\r\nthree\r\n", "one\nTWO\nthree\n", "one\r\nTWO\r\nthree\r\n"},
        {"CR LF file, a line added at the end without a break", "a\r\nb\r\n", "a\nb\nc", "a\r\nb\r\nc"},
        {"CR LF file with a byte-order mark", "\xEF\xBB\xBFx\r\n", "\xEF\xBB\xBFy\n", "\xEF\xBB\xBFy\r\n"},
        {"LF file", "one\ntwo\n", "one\n2\n", "one\n2\n"},
        {"new file", std::nullopt, "a\nb\n", "a\nb\n"},
        {"file without a line break yet", "a", "a\nb\n", "a\nb\n"},
        {"mixed CR LF and LF", "a\r\nb\nc\r\n", "a\nb\nC\n", "a\nb\nC\n"},
        {"lone CR line ends", "a\rb\r", "a\nB\n", "a\nB\n"},
        {"empty file", "", "a\n", "a\n"},
    };
    for (const Case& c : cases) {
        fs::remove(ws / "proj/f.txt");
        if (c.before) {
            write_file(ws / "proj/f.txt", *c.before);
            ASSERT_TRUE(load(client, "proj/f.txt")) << c.name;
        }
        EXPECT_TRUE(is_saved(save(client, "proj/f.txt", c.code))) << c.name;
        EXPECT_EQ(read_file(ws / "proj/f.txt"), c.after) << c.name;
    }
    EXPECT_FALSE(ws.server().error_log_exists());
}

TEST(SaveApi, KeepsModeHardLinksAndSymbolicLinks) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/script.sh", "old\n");
    fs::permissions(ws / "proj/script.sh", static_cast<fs::perms>(0751));
    EXPECT_TRUE(is_saved(save(client, "proj/script.sh", "new\n")));
    EXPECT_EQ(read_file(ws / "proj/script.sh"), "new\n");
    EXPECT_EQ(mode_of(ws / "proj/script.sh"), 0751u);

    // Every name of a file with several hard links sees the new text.
    write_file(ws / "proj/one.txt", "a much longer former text\n");
    fs::permissions(ws / "proj/one.txt", static_cast<fs::perms>(0640));
    fs::create_hard_link(ws / "proj/one.txt", ws / "proj/two.txt");
    EXPECT_TRUE(is_saved(save(client, "proj/two.txt", "short\n")));
    EXPECT_EQ(read_file(ws / "proj/one.txt"), "short\n");
    EXPECT_EQ(fs::hard_link_count(ws / "proj/one.txt"), 2u);
    EXPECT_EQ(mode_of(ws / "proj/one.txt"), 0640u);

    // Saving through a link writes the target and leaves the link a link.
    write_file(ws / "proj/target.txt", "old\n");
    fs::create_symlink("target.txt", ws / "proj/link.txt");
    EXPECT_TRUE(is_saved(save(client, "proj/link.txt", "new\n")));
    EXPECT_TRUE(fs::is_symlink(ws / "proj/link.txt"));
    EXPECT_EQ(read_file(ws / "proj/target.txt"), "new\n");
    EXPECT_EQ(names_in(ws / "proj"),
              (std::vector<std::string>{"link.txt", "one.txt", "script.sh", "target.txt", "two.txt"}));
}

TEST(SaveApi, PathsThatCannotBeWrittenFailWithTheSaveMessage) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "keep\n");
    fs::create_directories(ws / "proj/folder");
    struct Case {
        std::string filepath;
        fs::path logged;
    } cases[] = {
        {"", ws.base()},                                   // the base folder is no file
        {"proj/folder", ws / "proj/folder"},               // nor is any folder
        {"proj/a.txt/b.txt", ws / "proj/a.txt/b.txt"},     // a file where a folder must be
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(is_error(save(client, c.filepath, "x"), 500, "保存に失敗しました。")) << c.filepath;
        EXPECT_NE(ws.error_log().find("[ERROR] ファイル保存エラー (" + c.logged.string() + "): "), std::string::npos)
            << c.filepath << "\n" << ws.error_log();
    }
    EXPECT_EQ(read_file(ws / "proj/a.txt"), "keep\n");
    EXPECT_TRUE(fs::is_directory(ws / "proj/folder"));
    EXPECT_TRUE(fs::is_empty(ws / "proj/folder"));
}

TEST(SaveApi, WriteThatFailsPartWayLeavesTheFormerContentsWhole) {
    WorkspaceServer ws(test::with_file_size_limit(64));
    auto client = ws.client();
    const std::string former(40 * 1024, 'o');
    const std::string too_long(200 * 1024, 'n');
    write_file(ws / "proj/big.txt", former);
    write_file(ws / "proj/linked.txt", former);
    fs::create_hard_link(ws / "proj/linked.txt", ws / "proj/other-name.txt");

    for (const char* name : {"proj/big.txt", "proj/linked.txt"}) {
        EXPECT_TRUE(is_error(save(client, name, too_long), 500, "保存に失敗しました。")) << name;
        EXPECT_EQ(read_file(ws / name), former) << name;
    }
    EXPECT_EQ(read_file(ws / "proj/other-name.txt"), former);
    EXPECT_EQ(names_in(ws / "proj"), (std::vector<std::string>{"big.txt", "linked.txt", "other-name.txt"}));
    EXPECT_NE(ws.error_log().find("ファイル保存エラー (" + (ws / "proj/big.txt").string() + "): cannot write"),
              std::string::npos)
        << ws.error_log();
    // A text within the limit still saves.
    EXPECT_TRUE(is_saved(save(client, "proj/big.txt", "short\n")));
    EXPECT_EQ(read_file(ws / "proj/big.txt"), "short\n");
}

// Saves of a large text cut short by SIGKILL at random moments: the file
// keeps one whole version, and nothing else appears beside it.
TEST(SaveApi, AServiceKilledWhileSavingLeavesNoTemporaryFile) {
    test::TempDir root;
    fs::create_directories(root / "tool");
    // Smaller than the writer's own test (files_test.cpp), so that the rounds
    // of starting, uploading and killing stay well within the test's time.
    const std::string former(20 * 1024 * 1024, 'o');
    const std::string next(20 * 1024 * 1024 + 1, 'n');
    write_file(root / "proj/big.txt", former);
    std::mt19937 random(std::random_device{}());
    std::chrono::microseconds one_save{};
    for (int round = 0; round < 5; ++round) {
        test::ServerProcess server({.working_dir = root / "tool"});
        if (round == 0) {
            // How long one whole save takes here decides when to strike.
            auto client = server.client();
            auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(is_saved(save(client, "proj/big.txt", former)));
            one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
            continue;
        }
        std::thread saving([&] {
            auto client = server.client();
            save(client, "proj/big.txt", round % 2 ? next : former);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, one_save.count() * 3 / 2)(random)));
        kill(server.pid(), SIGKILL);
        saving.join();
        std::string kept = read_file(root / "proj/big.txt");
        EXPECT_TRUE(kept == former || kept == next) << "round " << round << ": " << kept.size() << " bytes";
        EXPECT_EQ(names_in(root / "proj"), std::vector<std::string>{"big.txt"}) << "round " << round;
    }
}

// The same for a file with two names, which is rewritten in place: after each
// kill, the next load finds one whole version under both names.
TEST(SaveApi, AServiceKilledWhileRewritingAHardLinkedFileLeavesEveryNameWhole) {
    test::TempDir root;
    fs::create_directories(root / "tool");
    const std::string former(50 * 1024 * 1024, 'o');
    const std::string next(50 * 1024 * 1024 - 3, 'n');
    write_file(root / "proj/big.txt", former);
    fs::create_hard_link(root / "proj/big.txt", root / "proj/other-name.txt");
    std::mt19937 random(std::random_device{}());
    std::chrono::microseconds one_save{};
    // Round 0 measures one save; the kills strike at random moments of the
    // next three (the moments that matter are also set up one by one in
    // files_test.cpp's FormerCopy test).
    for (int round = 0; round < 4; ++round) {
        test::ServerProcess server({.working_dir = root / "tool"});
        auto client = server.client();
        if (round == 0) {
            auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(is_saved(save(client, "proj/big.txt", former)));
            one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
            continue;
        }
        std::thread saving([&] {
            auto saver = server.client();
            save(saver, "proj/big.txt", round % 2 ? next : former);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(one_save.count() / 4, one_save.count() * 3 / 2)(random)));
        kill(server.pid(), SIGKILL);
        saving.join();

        // A load through the other name puts right what the kill left. Its
        // answer is {"code": the text, "version": ...}; neither text needs
        // escaping, so its size tells the whole text was answered, without
        // the cost of parsing 50 MB of JSON on a busy machine.
        test::ServerProcess after({.working_dir = root / "tool"});
        auto reader = after.client();
        auto loaded = load(reader, "proj/other-name.txt");
        ASSERT_TRUE(loaded) << "round " << round;
        ASSERT_EQ(loaded->status, 200) << "round " << round;
        const std::string kept = read_file(root / "proj/other-name.txt");
        EXPECT_TRUE(kept == former || kept == next) << "round " << round << ": " << kept.size() << " bytes";
        EXPECT_TRUE(loaded->body.size() > kept.size() && loaded->body.size() < kept.size() + 100) << "round " << round;
        EXPECT_EQ(fs::hard_link_count(root / "proj/big.txt"), 2u);
        EXPECT_EQ(names_in(root / "proj"), (std::vector<std::string>{"big.txt", "other-name.txt"})) << "round " << round;
        // The copy of the former contents went with the load.
        for (const std::string& name : names_in(root / "tool"))
            EXPECT_FALSE(name.starts_with("former-")) << "round " << round << ": " << name;
    }
}

TEST(SaveApi, TemporaryFilesAreNeverListedAndAStaleOneGoesAtTheNextSave) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/big.txt", "old\n");
    write_file(ws / "proj/.big.txt.0123456789abcdef.tmp", "cut short");
    write_file(ws / "proj/.other.txt.00000000000000ff.tmp", "cut short");
    write_file(ws / "proj/.notes.tmp", "the user's own");
    auto listing = json_of(get_query(client, "/api/explore", {{"path", "proj"}}));
    std::vector<std::string> listed;
    for (const auto& item : listing.value("items", nlohmann::json::array())) listed.push_back(item.at("name").get<std::string>());
    EXPECT_EQ(listed, (std::vector<std::string>{".notes.tmp", "big.txt"})) << listing.dump();

    EXPECT_TRUE(is_saved(save(client, "proj/big.txt", "new\n")));
    EXPECT_EQ(read_file(ws / "proj/big.txt"), "new\n");
    EXPECT_EQ(names_in(ws / "proj"),
              (std::vector<std::string>{".notes.tmp", ".other.txt.00000000000000ff.tmp", "big.txt"}));
}

TEST(SaveApi, AFileThatCannotBeSwappedIsRewrittenInPlaceKeepingItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the server as another user";
    WorkspaceServer ws(test::as_user_nobody());
    auto client = ws.client();
    // A writable file in a folder where the user may not make files, and one
    // whose owner a new file of this user could not get.
    write_file(ws / "closed/shared.txt", "old text\n");
    write_file(ws / "open/theirs.txt", "old text\n");
    fs::permissions(ws / "closed", static_cast<fs::perms>(0755));
    fs::permissions(ws / "open", static_cast<fs::perms>(0777));
    for (const char* name : {"closed/shared.txt", "open/theirs.txt"}) {
        fs::permissions(ws / name, static_cast<fs::perms>(0666));
        EXPECT_TRUE(is_saved(save(client, name, "new\n"))) << name;
        EXPECT_EQ(read_file(ws / name), "new\n") << name;
        struct stat info {};
        ASSERT_EQ(stat((ws / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << name;
        EXPECT_EQ(info.st_mode & 07777, 0666u) << name;
        EXPECT_EQ(names_in((ws / name).parent_path()).size(), 1u) << name;
    }
    // A file the user may not write at all stays as it was.
    fs::permissions(ws / "open/theirs.txt", static_cast<fs::perms>(0644));
    EXPECT_TRUE(is_error(save(client, "open/theirs.txt", "x"), 500, "保存に失敗しました。"));
    EXPECT_EQ(read_file(ws / "open/theirs.txt"), "new\n");
}

TEST(ImageApi, SendsTheBytesWithTheMediaTypeOfTheExtension) {
    WorkspaceServer ws;
    auto client = ws.client();
    std::string picture;
    for (int i = 0; i < 256; ++i) picture.push_back(static_cast<char>(i));
    struct Case {
        std::string name;
        std::string type;
    } cases[] = {
        {"pic.png", "image/png"},
        {"photo.JPG", "image/jpeg"},
        {"photo.jpeg", "image/jpeg"},
        {"anim.gif", "image/gif"},
        {"icon.svg", "image/svg+xml"},
        {"pic.webp", "image/webp"},
        {"scan.bmp", "image/bmp"},
        // Nothing but a picture goes out as what it is: a script or page of
        // the project must never be taken up by a page of this origin.
        {"data.unknownext", "application/octet-stream"},
        {"Makefile", "application/octet-stream"},
        {"app.js", "application/octet-stream"},
        {"page.html", "application/octet-stream"},
        {"style.css", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        write_file(ws / "proj/img" / c.name, picture);
        auto result = get_query(client, "/api/image", {{"filepath", "proj/img/" + c.name}});
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 200) << c.name;
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.name;
        EXPECT_EQ(result->get_header_value("Content-Length"), "256") << c.name;
        EXPECT_EQ(result->body, picture) << c.name;
        // Project files, an SVG among them, never run script as this service.
        EXPECT_EQ(result->get_header_value("Content-Security-Policy"), "sandbox") << c.name;
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff") << c.name;
    }
}

TEST(ImageApi, StreamsLargeAndEmptyFilesWhole) {
    WorkspaceServer ws;
    auto client = ws.client();
    std::string large(5 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 3);
    write_file(ws / "proj/large.png", large);
    write_file(ws / "proj/empty.png", "");
    auto result = get_query(client, "/api/image", {{"filepath", (ws / "proj/large.png").string()}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(test::same_text(result->body, large));
    auto empty = get_query(client, "/api/image", {{"filepath", "proj/empty.png"}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body, "");
    EXPECT_EQ(empty->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(empty->get_header_value("Content-Security-Policy"), "sandbox");
    EXPECT_EQ(empty->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST(ImageApi, PathErrorsComeFromThePathCheck) {
    WorkspaceServer ws;
    auto client = ws.client();
    fs::create_directories(ws / "proj/folder.png");
    EXPECT_TRUE(is_error(get_query(client, "/api/image", {{"filepath", "proj/folder.png"}}), 400, test::PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(get_query(client, "/api/image", {{"filepath", "proj/none.png"}}), 404, test::PATH_NOT_FOUND));
}

}  // namespace
}  // namespace orindel
