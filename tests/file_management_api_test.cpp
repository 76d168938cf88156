// /api/file/rename, create, delete and copy against the real service and real
// folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/api_calls.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::is_error;
using test::is_success;
using test::post_json;
using test::read_file;
using test::WorkspaceServer;
using test::write_file;

// Refusal detail when a rename's destination already exists; the cases below show it also covers
// an empty new name and an existing folder.
const char* NAME_TAKEN = "同名ファイルが既に存在します。";
// Refusal detail from create for any entry already at the new path, file or folder alike, and for
// an empty name, which resolves to the target folder itself.
const char* ENTRY_TAKEN = "同名のファイルまたはフォルダが既に存在します。";

httplib::Result rename_entry(httplib::Client& client, const std::string& filepath, const std::string& new_name) {
    return post_json(client, "/api/file/rename", {{"filepath", filepath}, {"new_name", new_name}});
}

// is_folder is passed as JSON rather than bool so a case can send a value such as the string
// "yes", which the create test expects to make a folder.
httplib::Result create_entry(httplib::Client& client, const std::string& target, const std::string& name,
                             nlohmann::json is_folder) {
    return post_json(client, "/api/file/create", {{"target_path", target}, {"name", name}, {"is_folder", is_folder}});
}

// The service needs the code field even when it is empty: the delete test shows that a request
// without it is answered 422 and removes nothing.
httplib::Result delete_entry(httplib::Client& client, const std::string& filepath) {
    return post_json(client, "/api/file/delete", {{"filepath", filepath}, {"code", ""}});
}

// The destination folder travels in the code field, the same field that save and delete requests
// carry.
httplib::Result copy_entry(httplib::Client& client, const std::string& file, const std::string& folder) {
    return post_json(client, "/api/file/copy", {{"filepath", file}, {"code", folder}});
}

// Searches the whole error log of this server, so a match may come from any earlier request made
// to it, not only the last one.
bool log_has(const WorkspaceServer& ws, const std::string& text) {
    return ws.error_log().find(text) != std::string::npos;
}

// ---- rename ---------------------------------------------------------------

TEST(RenameApi, NewNameIsTakenRelativeToTheEntrysFolder) {
    // lands_at is relative to the workspace; for a 200 case a.txt must be gone and its text found
    // there.
    struct Case {
        std::string new_name;
        std::string lands_at;  // empty: refused, nothing moves
        int status;
        std::string detail;
    } cases[] = {
        {"b.txt", "proj/src/b.txt", 200, ""},
        {"sub/x.txt", "proj/src/sub/x.txt", 200, ""},
        {"../x.txt", "proj/x.txt", 200, ""},
        {"./sub/../c.txt", "proj/src/c.txt", 200, ""},
        {"other.txt", "", 400, NAME_TAKEN},
        {"", "", 400, NAME_TAKEN},  // the entry's own folder
        {"sub", "", 400, NAME_TAKEN},
        {"missing/x.txt", "", 500, "リネームに失敗しました。"},
    };
    // Each case starts a fresh server and folder tree, so a rename that succeeded in one case
    // leaves nothing behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE("new_name: '" + c.new_name + "'");
        WorkspaceServer ws;
        auto client = ws.client();
        write_file(ws / "proj/src/a.txt", "A");
        write_file(ws / "proj/src/other.txt", "O");
        fs::create_directories(ws / "proj/src/sub");
        // The new name resolves against proj/src, the folder of a.txt: "./sub/../c.txt" goes into
        // sub, back out, and lands at proj/src/c.txt, while "../x.txt" lands at proj/x.txt.
        auto result = rename_entry(client, "proj/src/a.txt", c.new_name);
        if (c.status == 200) {
            EXPECT_TRUE(is_success(result));
            EXPECT_FALSE(fs::exists(ws / "proj/src/a.txt"));
            EXPECT_EQ(read_file(ws / c.lands_at), "A");
        } else {
            EXPECT_TRUE(is_error(result, c.status, c.detail));
            EXPECT_EQ(read_file(ws / "proj/src/a.txt"), "A");
        }
        // In every case, refused or not, the neighbour keeps its text: no rename replaces an
        // existing file.
        EXPECT_EQ(read_file(ws / "proj/src/other.txt"), "O");
    }
}

TEST(RenameApi, MovesFoldersAndLogsFailures) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/old/inner/f.txt", "F");
    // An absolute path inside the base is accepted as well as one relative to it, and the folder
    // moves with everything inside it.
    EXPECT_TRUE(is_success(rename_entry(client, (ws / "proj/old").string(), "new")));
    EXPECT_EQ(read_file(ws / "proj/new/inner/f.txt"), "F");

    // Moving a folder into itself comes back as the generic 500, and the log line names the source
    // folder as the one that could not be renamed.
    EXPECT_TRUE(is_error(rename_entry(client, "proj/new", "new/inside"), 500, "リネームに失敗しました。"));
    EXPECT_TRUE(log_has(ws, "[ERROR] リネーム失敗: cannot rename '" + (ws / "proj/new").string() + "' to '"));
    // A missing source fails in the shared path check with 404 before any rename is tried.
    EXPECT_TRUE(is_error(rename_entry(client, "proj/gone", "x"), 404, test::PATH_NOT_FOUND));
}

TEST(RenameApi, NeverReplacesAnEntryTheExistenceTestCannotSee) {
    // A dangling link is "nothing" to a test that follows links, just like an
    // entry made after the test: the rename itself must still not replace it.
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    fs::create_symlink("nowhere.txt", ws / "proj/b.txt");
    // The 500 with "File exists" in the log shows the rename step itself refused to replace the
    // link, even though the existence test let it pass.
    EXPECT_TRUE(is_error(rename_entry(client, "proj/a.txt", "b.txt"), 500, "リネームに失敗しました。"));
    EXPECT_TRUE(fs::is_symlink(ws / "proj/b.txt"));
    EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
    EXPECT_TRUE(log_has(ws, "': File exists"));
}

TEST(RenameApi, TheBaseFolderIsNeverRenamed) {
    WorkspaceServer ws;
    auto client = ws.client();
    // The base folder spelled four ways: empty, a dot, a path that climbs back up, and absolute;
    // "../renamed" would otherwise move it beside itself.
    for (const std::string& filepath : std::vector<std::string>{"", ".", "proj/..", ws.base().string()}) {
        EXPECT_TRUE(is_error(rename_entry(client, filepath, "../renamed"), 400,
                             "ベースフォルダやルートフォルダの名前は変更できません。"))
            << filepath;
    }
    EXPECT_TRUE(is_error(rename_entry(client, "/", "x"), 400, "ベースフォルダやルートフォルダの名前は変更できません。"));
    EXPECT_TRUE(fs::is_directory(ws / "tool"));
    // No folder named renamed appears beside the base, where "../renamed" would have put it.
    EXPECT_FALSE(fs::exists(ws.base().parent_path() / "renamed"));
}

TEST(RenameApi, AcrossFileSystemsFails) {
    fs::path other = "/dev/shm";
    struct stat here {}, there {};
    // Two paths on one device share st_dev; the test needs /dev/shm on a different file system
    // from the temporary folder, or it is skipped.
    if (stat(other.c_str(), &there) != 0 || stat(fs::temp_directory_path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at " << other;
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    // The process id keeps runs of this test in parallel from sharing one outside name.
    const std::string outside = (other / ("orindel-rename-" + std::to_string(getpid()))).string();
    // An absolute new name on another file system fails with 500, the file stays in place, and
    // nothing appears at the outside path.
    EXPECT_TRUE(is_error(rename_entry(client, "proj/a.txt", outside), 500, "リネームに失敗しました。"));
    EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
    EXPECT_FALSE(fs::exists(outside));
}

// ---- create ---------------------------------------------------------------

TEST(CreateApi, MakesTheEntryBesideOrInsideTheBase) {
    struct Case {
        std::string target;
        std::string name;
        nlohmann::json is_folder;
        std::string made;  // empty: refused
        int status;
        std::string detail;
    } cases[] = {
        {"proj", "new.txt", false, "proj/new.txt", 200, ""},
        {"proj/a.txt", "b.txt", false, "proj/b.txt", 200, ""},  // beside a file
        {"", "top.txt", false, "top.txt", 200, ""},             // in the base folder
        {"proj", "a/b/c", true, "proj/a/b/c", 200, ""},
        {"proj", "made", "yes", "proj/made", 200, ""},
        {"proj", "../up.txt", false, "up.txt", 200, ""},
        {"proj", "nowhere/b.txt", false, "", 500, "作成に失敗しました。"},
        {"proj", "", false, "", 400, ENTRY_TAKEN},
        {"proj", "a.txt", false, "", 400, ENTRY_TAKEN},
        {"proj", "a.txt", true, "", 400, ENTRY_TAKEN},
        {"proj/none", "x.txt", false, "", 404, "基準となるパスが見つかりません。"},
    };
    // Each case runs against a fresh server holding only proj/a.txt, so the taken-name cases
    // always find a.txt and nothing made by an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE("target '" + c.target + "', name '" + c.name + "', is_folder " + c.is_folder.dump());
        WorkspaceServer ws;
        auto client = ws.client();
        write_file(ws / "proj/a.txt", "A");
        // The target may be a folder, which receives the entry, or a file, beside which it is
        // made; an empty target means the base, and "../up.txt" from proj lands in the base.
        auto result = create_entry(client, c.target, c.name, c.is_folder);
        if (c.status != 200) {
            EXPECT_TRUE(is_error(result, c.status, c.detail));
            EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
            continue;
        }
        EXPECT_TRUE(is_success(result));
        // Only an is_folder of false makes a file; true and "yes" both take the folder branch,
        // matching the expected made paths.
        if (c.is_folder == false) {
            EXPECT_TRUE(fs::is_regular_file(ws / c.made));
            // A newly created file is always empty.
            EXPECT_EQ(fs::file_size(ws / c.made), 0u);
        } else {
            EXPECT_TRUE(fs::is_directory(ws / c.made));
        }
    }
}

TEST(CreateApi, NeverWritesThroughALinkInTheNewEntrysPlace) {
    WorkspaceServer ws;
    auto client = ws.client();
    fs::create_directories(ws / "proj");
    fs::create_symlink(ws / "elsewhere/target.txt", ws / "proj/dangling.txt");
    // The name is held by a dangling link; creating there fails with "File exists" instead of
    // making the file the link points at.
    EXPECT_TRUE(is_error(create_entry(client, "proj", "dangling.txt", false), 500, "作成に失敗しました。"));
    EXPECT_FALSE(fs::exists(ws / "elsewhere"));
    EXPECT_TRUE(log_has(ws, "[ERROR] ファイル作成失敗: cannot create '" + (ws / "proj/dangling.txt").string() +
                                "': File exists"));
}

// ---- delete ---------------------------------------------------------------

TEST(DeleteApi, RemovesFilesAndWholeFolders) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    write_file(ws / "proj/dir/sub/deep.txt", "D");
    // A hidden file inside the folder goes with the rest, so the folder is removed whole.
    write_file(ws / "proj/dir/.hidden", "H");
    EXPECT_TRUE(is_success(delete_entry(client, "proj/a.txt")));
    EXPECT_TRUE(is_success(delete_entry(client, (ws / "proj/dir").string())));
    EXPECT_TRUE(fs::is_empty(ws / "proj"));
    // A second delete of the same file fails in the path check with 404.
    EXPECT_TRUE(is_error(delete_entry(client, "proj/a.txt"), 404, test::PATH_NOT_FOUND));
    // A body without code is rejected as malformed with 422 before anything is removed.
    auto without_code = post_json(client, "/api/file/delete", {{"filepath", "proj"}});
    ASSERT_TRUE(without_code);
    EXPECT_EQ(without_code->status, 422);
    EXPECT_TRUE(fs::exists(ws / "proj"));
}

TEST(DeleteApi, ALinkIsRemovedAsALinkAndItsTargetStays) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "data/keep/file.txt", "K");
    write_file(ws / "data/single.txt", "S");
    fs::create_directories(ws / "proj");
    fs::create_directory_symlink(ws / "data/keep", ws / "proj/folder-link");
    fs::create_symlink(ws / "data/single.txt", ws / "proj/file-link");
    fs::create_directory_symlink(ws / "data", ws / "proj/data-link");
    // A link inside a removed folder goes as a link too.
    write_file(ws / "proj/dir/x.txt", "X");
    // Removing proj/dir must take this link away without descending into data/keep through it.
    fs::create_directory_symlink(ws / "data/keep", ws / "proj/dir/inner-link");

    // The trailing slash on data-link still names the link: the link is removed and the data
    // folder it points to stays.
    for (std::string named : {"proj/folder-link", "proj/file-link", "proj/data-link/", "proj/dir"}) {
        EXPECT_TRUE(is_success(delete_entry(client, named))) << named;
        // symlink_status does not follow links, so this check would still see a link left behind
        // even if its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(ws / named))) << named;
    }
    EXPECT_EQ(read_file(ws / "data/keep/file.txt"), "K");
    EXPECT_EQ(read_file(ws / "data/single.txt"), "S");
    EXPECT_TRUE(fs::is_empty(ws / "proj"));
}

TEST(DeleteApi, TheBaseFolderAndRootsAreRefusedAndNothingIsRemoved) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    for (const std::string& filepath :
         std::vector<std::string>{"", ".", "proj/..", ws.base().string() + "/", "/", "/..", "../../../../../../.."}) {
        EXPECT_TRUE(is_error(delete_entry(client, filepath), 400, "ベースフォルダやルートフォルダは削除できません。"))
            << filepath;
    }
    EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
    EXPECT_TRUE(fs::is_directory(ws / "tool"));
    // A link to the base folder is only a link.
    fs::create_directory_symlink(ws.base(), ws / "proj/base-link");
    EXPECT_TRUE(is_success(delete_entry(client, "proj/base-link")));
    EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
}

// "link/." and "link/.." resolve to the link's target and that target's
// parent; the request named the link, so neither folder may go or move.
TEST(FileManagementApi, PathsWithDotComponentsAreRefusedAndNothingChanges) {
    const std::string DOT_REFUSED = "パスに「.」や「..」を含めることはできません。対象を直接指定してください。";
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "data/keep/file.txt", "K");
    write_file(ws / "data/beside.txt", "B");
    fs::create_directories(ws / "proj");
    fs::create_directory_symlink(ws / "data/keep", ws / "proj/link");
    for (const std::string& filepath :
         std::vector<std::string>{"proj/link/.", "proj/link/..", "proj/link/./", "proj/./link",
                                  (ws / "proj/link/..").string(), (ws / "data/keep/../keep").string()}) {
        SCOPED_TRACE(filepath);
        EXPECT_TRUE(is_error(delete_entry(client, filepath), 400, DOT_REFUSED));
        EXPECT_TRUE(is_error(rename_entry(client, filepath, "moved"), 400, DOT_REFUSED));
        EXPECT_EQ(read_file(ws / "data/keep/file.txt"), "K");
        EXPECT_EQ(read_file(ws / "data/beside.txt"), "B");
        EXPECT_TRUE(fs::is_symlink(ws / "proj/link"));
    }
    // Names that only contain dots are ordinary names.
    write_file(ws / "proj/..notes", "N");
    write_file(ws / "proj/a.b", "AB");
    EXPECT_TRUE(is_success(rename_entry(client, "proj/..notes", "notes")));
    EXPECT_TRUE(is_success(delete_entry(client, "proj/a.b")));
    EXPECT_EQ(read_file(ws / "proj/notes"), "N");
}

// The program's folder holds the program and config.ini; a folder holding it
// or the base folder holds every project too.
TEST(DeleteApi, TheProgramsFolderAndEveryFolderHoldingItAreRefused) {
    const std::string REFUSED = "プログラムのフォルダや、それを含むフォルダは削除できません。";
    const std::string RENAME_REFUSED = "プログラムのフォルダや、それを含むフォルダの名前は変更できません。";
    test::TempDir outer;
    // The base folder is one level down, so the folder above it is still
    // inside this test's own temporary folder.
    fs::create_directories(outer.path() / "base/tool");
    fs::permissions(outer.path() / "base/tool", fs::perms::all);
    test::ServerOptions options;
    options.working_dir = outer.path() / "base/tool";
    test::ServerProcess server(options);
    auto client = server.client();
    write_file(outer.path() / "base/tool/config.ini", "[gemini]\n");
    write_file(outer.path() / "base/proj/a.txt", "A");
    // The program's folder spelled absolutely, relatively and with trailing slashes, then the
    // outer folder that holds it; each is refused for delete and rename alike.
    for (const std::string& filepath :
         std::vector<std::string>{(outer.path() / "base/tool").string(), "tool", "tool/",
                                  (outer.path() / "base/tool/").string(), outer.path().string()}) {
        EXPECT_TRUE(is_error(delete_entry(client, filepath), 400, REFUSED)) << filepath;
        // Renamed, it would leave every later write of the settings failing.
        EXPECT_TRUE(is_error(rename_entry(client, filepath, "moved"), 400, RENAME_REFUSED)) << filepath;
    }
    EXPECT_TRUE(fs::exists(outer.path() / "base/tool/config.ini"));
    EXPECT_FALSE(fs::exists(outer.path() / "base/moved"));
    EXPECT_EQ(read_file(outer.path() / "base/proj/a.txt"), "A");
    // What lies inside the program's folder is not the folder itself.
    write_file(outer.path() / "base/tool/scratch.txt", "S");
    // An entry inside tool can be renamed and deleted, since only the folder itself and the
    // folders holding it are guarded.
    EXPECT_TRUE(is_success(rename_entry(client, "tool/scratch.txt", "scratch2.txt")));
    EXPECT_TRUE(is_success(delete_entry(client, "tool/scratch2.txt")));
    EXPECT_FALSE(fs::exists(outer.path() / "base/tool/scratch2.txt"));
}

// The system would end such a name at the NUL and make a shorter one; the
// request fails like any other path the system cannot represent.
TEST(FileManagementApi, ANulInANameOrPathFailsAndChangesNothing) {
    // Every operation reports a NUL with this one server error detail, whichever field carried it.
    const std::string NUL_FAILURE = "サーバー内部エラー: embedded null byte";
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    fs::create_directories(ws / "proj/dir");
    // A std::string keeps the NUL byte inside it, where a C string would have ended.
    const std::string nul(1, '\0');
    struct Case {
        std::string what;
        std::function<httplib::Result()> call;
    } cases[] = {
        {"create file", [&] { return create_entry(client, "proj", "c.txt" + nul + ".png", false); }},
        {"create folder", [&] { return create_entry(client, "proj", "d" + nul + "x", true); }},
        {"create base", [&] { return create_entry(client, "proj" + nul + "/dir", "e.txt", false); }},
        {"rename new name", [&] { return rename_entry(client, "proj/a.txt", "zz" + nul + "evil"); }},
        {"rename path", [&] { return rename_entry(client, "proj/a.txt" + nul + "x", "zz"); }},
        {"delete", [&] { return delete_entry(client, "proj/dir" + nul + "/x"); }},
        {"copy", [&] { return copy_entry(client, "proj/a.txt", "proj/dir" + nul + "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After each call the tree is exactly a.txt and the empty dir, so no shortened name cut at
        // the NUL was made or moved.
        EXPECT_TRUE(is_error(c.call(), 500, NUL_FAILURE));
        EXPECT_EQ(read_file(ws / "proj/a.txt"), "A");
        EXPECT_TRUE(fs::is_directory(ws / "proj/dir"));
        EXPECT_TRUE(fs::is_empty(ws / "proj/dir"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(ws / "proj")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir"}));
    }
}

TEST(DeleteApi, AFailedRemovalIsLoggedWithThePath) {
    WorkspaceServer ws;
    auto client = ws.client();
    // Not even root may remove an entry of the process file system.
    EXPECT_TRUE(is_error(delete_entry(client, "/proc/version"), 500, "削除に失敗しました。"));
    // The logged line names the path in the service's own prefix and again in the system's reason.
    EXPECT_TRUE(log_has(ws, "[ERROR] 削除失敗 (/proc/version): cannot remove '/proc/version': "));
    EXPECT_TRUE(fs::exists("/proc/version"));
}

// ---- copy -----------------------------------------------------------------

TEST(CopyApi, CopiesTakeTheFirstFreeNumberedName) {
    // copies lists, in order, the names that three successive copies of name must take.
    struct Case {
        std::string name;
        std::vector<std::string> copies;  // the names of three copies in a row
    } cases[] = {
        {"report.txt", {"report(1).txt", "report(2).txt", "report(3).txt"}},
        {"archive.tar.gz", {"archive.tar(1).gz", "archive.tar(2).gz", "archive.tar(3).gz"}},
        {".env", {".env(1)", ".env(2)", ".env(3)"}},
        {"Makefile", {"Makefile(1)", "Makefile(2)", "Makefile(3)"}},
        {"notes.", {"notes(1).", "notes(2).", "notes(3)."}},
        {"日本語.md", {"日本語(1).md", "日本語(2).md", "日本語(3).md"}},
    };
    WorkspaceServer ws;
    auto client = ws.client();
    for (const Case& c : cases) {
        write_file(ws / "proj" / c.name, "content of " + c.name);
        for (const std::string& copy : c.copies) {
            // The number goes before the last extension, so archive.tar.gz gives
            // archive.tar(1).gz, while .env and Makefile, having none, get it at the end, and
            // notes. keeps its final dot after the number.
            EXPECT_TRUE(is_success(copy_entry(client, "proj/" + c.name, "proj"))) << copy;
            EXPECT_EQ(read_file(ws / "proj" / copy), "content of " + c.name) << copy;
        }
    }
    // A freed number is taken again before a higher one.
    fs::remove(ws / "proj/report(1).txt");
    // With report(1).txt removed and (2) and (3) still present, the search from 1 stops at the
    // first free number.
    EXPECT_TRUE(is_success(copy_entry(client, "proj/report.txt", "proj")));
    EXPECT_TRUE(fs::exists(ws / "proj/report(1).txt"));
    EXPECT_FALSE(fs::exists(ws / "proj/report(4).txt"));
    // Any entry takes a name, a dangling link included; it is never written through.
    fs::create_symlink(ws / "nowhere/x", ws / "proj/Makefile(4)");
    // Makefile(1) to (3) exist and (4) is a dangling link, which counts as taken, so the copy
    // lands at Makefile(5).
    EXPECT_TRUE(is_success(copy_entry(client, "proj/Makefile", "proj")));
    EXPECT_TRUE(fs::exists(ws / "proj/Makefile(5)"));
    EXPECT_FALSE(fs::exists(ws / "nowhere"));
    // Into another folder the name is kept while it is free.
    fs::create_directories(ws / "other");
    // In a folder without report.txt the copy keeps the plain name, with no number.
    EXPECT_TRUE(is_success(copy_entry(client, "proj/report.txt", "other")));
    EXPECT_EQ(read_file(ws / "other/report.txt"), "content of report.txt");
}

TEST(CopyApi, CopyCarriesModeAndTimesOfTheSource) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/tool.sh", "#!/bin/sh\n");
    fs::permissions(ws / "proj/tool.sh", static_cast<fs::perms>(0750));
    // For utimensat the first entry is the access time and the second the modification time.
    const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, (ws / "proj/tool.sh").c_str(), times, 0), 0);
    fs::create_directories(ws / "dest");
    EXPECT_TRUE(is_success(copy_entry(client, "proj/tool.sh", "dest")));

    struct stat copy {};
    ASSERT_EQ(stat((ws / "dest/tool.sh").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0750u);
    // The modification time must match to the nanosecond; for the access time only the seconds are
    // checked.
    EXPECT_EQ(copy.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(copy.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(read_file(ws / "dest/tool.sh"), "#!/bin/sh\n");
}

TEST(CopyApi, TheSourceIsTestedBeforeTheDestination) {
    WorkspaceServer ws;
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "A");
    fs::create_directories(ws / "proj/dir");
    struct Case {
        std::string file, folder;
        int status;
        std::string detail;
    } cases[] = {
        {"proj/a.txt", "proj/a.txt", 400, test::PATH_NOT_A_FOLDER},
        {"proj/a.txt", "proj/none", 404, test::PATH_NOT_FOUND},
        {"proj/dir", "proj/dir", 400, test::PATH_NOT_A_FILE},
        {"proj/dir", "proj/none", 400, test::PATH_NOT_A_FILE},
        {"proj/none", "proj/a.txt", 404, test::PATH_NOT_FOUND},
    };
    // The source is checked first: a folder source reports not-a-file even when the destination is
    // missing, and a missing source reports 404 even when the destination is a file.
    for (const Case& c : cases)
        EXPECT_TRUE(is_error(copy_entry(client, c.file, c.folder), c.status, c.detail)) << c.file << " -> " << c.folder;
    // No case, refused at either check, made anything in dir.
    EXPECT_TRUE(fs::is_empty(ws / "proj/dir"));
}

TEST(CopyApi, ACopyThatFailsPartWayLeavesNoFileBehind) {
    // The server runs with a file size limit that the 200 KiB copy exceeds, so the write fails
    // after part of the file is written.
    WorkspaceServer ws(test::with_file_size_limit(64));
    auto client = ws.client();
    write_file(ws / "proj/big.bin", std::string(200 * 1024, 'b'));
    fs::create_directories(ws / "dest");
    auto result = copy_entry(client, "proj/big.bin", "dest");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    // The reason names the destination path and the system's message; it is appended both to the
    // answer's detail and to the logged line.
    const std::string reason = "cannot write '" + (ws / "dest/big.bin").string() + "': File too large";
    EXPECT_EQ(test::json_of(result), nlohmann::json({{"detail", "コピーに失敗しました: " + reason}}));
    EXPECT_TRUE(log_has(ws, "[ERROR] コピー失敗: " + reason));
    // The partly written copy is removed, leaving dest empty.
    EXPECT_TRUE(fs::is_empty(ws / "dest"));
}

}  // namespace
}  // namespace orindel
