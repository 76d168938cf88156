// The container project registry over loopback HTTP: the real service in a
// fresh program folder, docker_projects.json read and written on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/api_calls.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::write_file;

// Exact success messages for add, update and delete; a change in the server's wording must be
// copied here.
const std::string ADDED = "Dockerプロジェクトを登録しました。";
const std::string UPDATED = "Dockerプロジェクト設定を更新しました。";
const std::string REMOVED = "登録を解除しました。";
// Detail of the 409 refusal given when the file is valid JSON but not a list of project records.
const std::string NOT_A_PROJECT_LIST =
    "Dockerプロジェクトの登録ファイル (docker_projects.json) がプロジェクトの一覧の形式ではないため、"
    "変更できません。ファイルの内容を確認してください。";

// ws is declared first, so tool and registry, which are built from it in declaration order, point
// into this test's own program folder.
class DockerRegistry : public ::testing::Test {
protected:
    test::WorkspaceServer ws;
    fs::path tool = ws.tool();
    fs::path registry = tool / "docker_projects.json";

    test::JsonAnswer list() { return test::get_json(ws.server(), "/api/docker/projects"); }

    test::JsonAnswer save(const ordered_json& body) { return test::post_json(ws.server(), "/api/docker/projects", body); }

    test::JsonAnswer remove(const std::string& path) {
        httplib::Client client = ws.server().client();
        // The path travels as a query parameter; the server refuses a DELETE without one with 422.
        auto result = client.Delete(httplib::append_query_params("/api/docker/projects", {{"path", path}}));
        test::JsonAnswer answer;
        // If the request fails the default answer comes back; parse with exceptions off gives a
        // discarded value instead of throwing on a body that is not JSON.
        if (result) {
            answer.status = result->status;
            answer.body = ordered_json::parse(result->body, nullptr, false);
        }
        return answer;
    }

    // A complete record with every field a string, as the server requires; port is text, not a
    // number.
    static ordered_json project(const std::string& path, const std::string& name = "n") {
        return {{"path", path}, {"name", name}, {"description", "d"}, {"port", "8080"}, {"doc_root", "/var/www"}};
    }

    static ordered_json success(const std::string& message) { return {{"status", "success"}, {"message", message}}; }

    // Reads the file directly rather than through the API; at throws if a record has no path.
    std::vector<std::string> stored_paths() {
        std::vector<std::string> paths;
        for (const auto& record : ordered_json::parse(read_file(registry))) paths.push_back(record.at("path"));
        return paths;
    }
};

TEST_F(DockerRegistry, WithoutAFileTheListingIsEmptyAndCreatesNothing) {
    test::JsonAnswer answer = list();
    EXPECT_EQ(answer.status, 200);
    // Listing a missing file answers an empty list and must not create the file.
    EXPECT_EQ(answer.body.dump(), R"({"projects":[]})");
    EXPECT_FALSE(fs::exists(registry));
}

TEST_F(DockerRegistry, DeletingWithoutAFileCreatesAnEmptyRegistry) {
    test::JsonAnswer answer = remove("/nowhere");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, success(REMOVED));
    // Deleting from a missing registry still writes one, holding the empty list "[]".
    EXPECT_EQ(read_file(registry), "[]");
}

TEST_F(DockerRegistry, AddedRecordsAreWrittenInTheFileLayout) {
    // The first record has no doc_root; it is stored as an empty string.
    EXPECT_EQ(save({{"path", "C:\\work\\shop"}, {"name", "ショップ"}, {"description", "社内 \"EC\""}, {"port", "8080"}})
                  .body,
              success(ADDED));
    EXPECT_EQ(save(project("/srv/blog")).body, success(ADDED));

    // The file layout: four-space indents, keys in the order path, name, description, port,
    // doc_root, non-ASCII kept unescaped, and no trailing newline.
    EXPECT_EQ(read_file(registry),
              "[\n"
              "    {\n"
              "        \"path\": \"C:\\\\work\\\\shop\",\n"
              "        \"name\": \"ショップ\",\n"
              "        \"description\": \"社内 \\\"EC\\\"\",\n"
              "        \"port\": \"8080\",\n"
              "        \"doc_root\": \"\"\n"
              "    },\n"
              "    {\n"
              "        \"path\": \"/srv/blog\",\n"
              "        \"name\": \"n\",\n"
              "        \"description\": \"d\",\n"
              "        \"port\": \"8080\",\n"
              "        \"doc_root\": \"/var/www\"\n"
              "    }\n"
              "]");
    test::JsonAnswer answer = list();
    EXPECT_EQ(answer.status, 200);
    // The listing returns the file's records unchanged, wrapped under "projects".
    EXPECT_EQ(answer.body, (ordered_json{{"projects", ordered_json::parse(read_file(registry))}}));
}

// Case, trailing or doubled slashes, backslashes and a leading blank are all kept apart: each of
// the six paths adds its own record.
TEST_F(DockerRegistry, PathsAreComparedAsPlainText) {
    const char* const paths[] = {"/srv/app", "/SRV/App", "/srv/app/", "\\srv\\app", "/srv//app", " /srv/app"};
    for (const char* path : paths) EXPECT_EQ(save(project(path)).body, success(ADDED)) << path;
    EXPECT_EQ(stored_paths(), std::vector<std::string>(std::begin(paths), std::end(paths)));
}

// The first record with the path is changed in place: unknown keys stay where they are, missing
// fields are appended, a doc_root left out of the request becomes "", and later duplicates are
// untouched.
TEST_F(DockerRegistry, UpdatingChangesTheFirstMatchWhereItStands) {
    // Hand-edited: an extra key, a record without port and doc_root, and a
    // second record with the same path.
    write_file(registry, R"([
        {"path": "/a", "name": "A"},
        {"path": "/b", "extra": [1], "name": "B", "description": "old", "port": "1", "doc_root": "/old"},
        {"path": "/b", "name": "second"}
    ])");

    EXPECT_EQ(save({{"path", "/b"}, {"name", "B2"}, {"description", "new"}, {"port", "2"}}).body, success(UPDATED));
    EXPECT_EQ(save({{"path", "/a"}, {"name", "A2"}, {"description", "x"}, {"port", "3"}, {"doc_root", "/r"}}).body,
              success(UPDATED));

    ordered_json stored = ordered_json::parse(read_file(registry));
    EXPECT_EQ(stored.dump(),
              R"([{"path":"/a","name":"A2","description":"x","port":"3","doc_root":"/r"},)"
              R"({"path":"/b","extra":[1],"name":"B2","description":"new","port":"2","doc_root":""},)"
              R"({"path":"/b","name":"second"}])");
}

// Every record whose path matches exactly is removed, including the duplicate; "/A" differs in
// case and stays.
TEST_F(DockerRegistry, DeletingRemovesEveryRecordWithThePath) {
    write_file(registry, R"([{"path": "/a", "k": 1}, {"path": "/b"}, {"path": "/a"}, {"path": "/A"}])");
    EXPECT_EQ(remove("/a").body, success(REMOVED));
    EXPECT_EQ(ordered_json::parse(read_file(registry)).dump(), R"([{"path":"/b"},{"path":"/A"}])");

    // A path that is not registered: the same content, written anew.
    std::string before = read_file(registry);
    EXPECT_EQ(remove("/missing").body, success(REMOVED));
    EXPECT_EQ(read_file(registry), before);
    EXPECT_EQ(remove("/b").body, success(REMOVED));
    EXPECT_EQ(remove("/A").body, success(REMOVED));
    EXPECT_EQ(read_file(registry), "[]");
}

// A numeric port or a missing name is rejected with 422 before the file is touched, as is a DELETE
// without a path.
TEST_F(DockerRegistry, RequestsThatDoNotFitTheRecordsAre422AndChangeNothing) {
    ordered_json numeric_port = project("/p");
    numeric_port["port"] = 8080;
    ordered_json no_name = project("/p");
    no_name.erase("name");
    for (const ordered_json& body : {numeric_port, no_name}) EXPECT_EQ(save(body).status, 422) << body.dump();

    httplib::Client client = ws.server().client();
    auto result = client.Delete("/api/docker/projects");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    EXPECT_FALSE(fs::exists(registry));

    // Port is stored as the text sent, so a leading zero survives.
    ordered_json text_port = project("/p");
    text_port["port"] = "08080";
    EXPECT_EQ(save(text_port).body, success(ADDED));
    EXPECT_EQ(list().body["projects"][0]["port"], "08080");
}

// What cannot be read as JSON lists as empty, and is kept under a new name
// before the next write replaces it.
TEST_F(DockerRegistry, UnreadableContentIsKeptAsideBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"syntax error", "[{\"path\": \"/a\",}]"},
        {"byte-order mark", "\xEF\xBB\xBF[]"},
        {"not UTF-8", "[{\"path\": \"/caf\xe9\"}]"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the registry and any backups from the last case, so exactly one backup can be
        // counted below.
        for (const auto& entry : fs::directory_iterator(tool))
            if (entry.path().filename().string().starts_with("docker_projects.json")) fs::remove(entry.path());
        write_file(registry, c.bytes);

        EXPECT_EQ(list().body.dump(), R"({"projects":[]})");
        // Reading unreadable content neither changes nor moves it; only the next write does.
        EXPECT_EQ(read_file(registry), c.bytes);
        EXPECT_EQ(save(project("/new")).body, success(ADDED));

        EXPECT_EQ(stored_paths(), std::vector<std::string>{"/new"});
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(tool)) {
            std::string name = entry.path().filename().string();
            // A backup is named docker_projects.json, a dot, a part of its own and .bak.
            if (name.starts_with("docker_projects.json.") && name.ends_with(".bak")) kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_file(kept[0]), c.bytes);
        // Moving the file aside is logged at error level with both the old and the new path.
        EXPECT_NE(ws.server().error_log().find("[ERROR] 読み込めないファイルを置き換える前に退避しました: " +
                                           registry.string() + " -> " + kept[0].string() + "\n"),
                  std::string::npos)
            << ws.server().error_log();
    }
}

// Two unreadable files replaced within the same second must get different backup names, or the
// second would overwrite the first.
TEST_F(DockerRegistry, TwoFailedReadsInOneSecondKeepBothCopies) {
    write_file(registry, "first {");
    EXPECT_EQ(remove("/x").status, 200);
    write_file(registry, "second {");
    EXPECT_EQ(remove("/x").status, 200);
    std::set<std::string> kept;
    for (const auto& entry : fs::directory_iterator(tool))
        if (entry.path().extension() == ".bak") kept.insert(read_file(entry.path()));
    // Both copies survive, whether or not the clock turned between the writes.
    EXPECT_EQ(kept, (std::set<std::string>{"first {", "second {"}));
    EXPECT_EQ(read_file(registry), "[]");
}

// Valid JSON that is not a list of objects with a text path: the listing
// shows it as it is, add and delete refuse and leave the file alone.
TEST_F(DockerRegistry, HandEditedContentOfAnotherShapeIsNeverChanged) {
    const char* const contents[] = {
        R"({"path": "/a"})",
        R"([{"path": "/a"}, 3])",
        R"([{"name": "no path"}])",
        R"([{"path": 7}])",
        R"(null)",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        write_file(registry, content);
        test::JsonAnswer answer = list();
        EXPECT_EQ(answer.status, 200);
        // The listing returns whatever valid JSON the file holds, even an object or null.
        EXPECT_EQ(answer.body, (ordered_json{{"projects", ordered_json::parse(content)}}));

        answer = save(project("/a"));
        EXPECT_EQ(answer.status, 409);
        EXPECT_EQ(answer.body, (ordered_json{{"detail", NOT_A_PROJECT_LIST}}));
        answer = remove("/a");
        EXPECT_EQ(answer.status, 409);
        EXPECT_EQ(answer.body, (ordered_json{{"detail", NOT_A_PROJECT_LIST}}));
        // The refused add and delete leave the file byte for byte as written.
        EXPECT_EQ(read_file(registry), content);
    }
}

TEST_F(DockerRegistry, AWriteThatFailsIsAnsweredAsAnUnexpectedFailure) {
    // A folder at the file's path makes the write fail.
    fs::create_directory(registry);  // a folder where the file belongs
    test::JsonAnswer answer = save(project("/a"));
    // The failure is a 500 with the generic internal-error prefix, the folder is left in place,
    // and the method and path are logged.
    EXPECT_EQ(answer.status, 500);
    EXPECT_TRUE(answer.body.value("detail", "").starts_with("サーバー内部エラー: ")) << answer.body.dump();
    EXPECT_TRUE(fs::is_directory(registry));
    EXPECT_NE(ws.server().error_log().find("Server Error on POST /api/docker/projects\n"), std::string::npos);
}

// Eight threads each save ten distinct paths and list on saves 0, 3, 6 and 9; 80 distinct records
// at the end show no save was lost when requests overlapped.
TEST_F(DockerRegistry, SavesAtTheSameMomentAreAllKept) {
    constexpr int THREADS = 8;
    constexpr int SAVES_EACH = 10;
    std::vector<std::thread> threads;
    std::vector<int> failures(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < SAVES_EACH; ++i) {
                std::string path = "/p" + std::to_string(t) + "-" + std::to_string(i);
                if (save(project(path)).status != 200) ++failures[t];
                if (i % 3 == 0 && list().status != 200) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(THREADS, 0));

    std::vector<std::string> paths = stored_paths();
    // No path is stored twice, and together with the count this means every save appears once.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
    EXPECT_EQ(paths.size(), static_cast<size_t>(THREADS * SAVES_EACH));
}

}  // namespace
}  // namespace orindel
