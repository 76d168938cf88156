// Loading and saving through the Windows server under Wine: CR LF files load
// as LF text, saves write Windows line ends, and every form of a path, a
// relative one under BASE_DIR included, reaches the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::windows_path;
using test::windows_path_with_slashes;
using test::write_file;

class WindowsServerFiles : public test::WindowsServerSuite {
protected:
    // The folder under which each test writes its files and against which relative request paths
    // are resolved.
    static fs::path base() { return workspace().base(); }
};

// Lists only the direct entries of the folder, sorted so the comparison does not depend on
// directory order. It is used to prove that a save left no extra file behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The first three cases reach the same proj/crlf.txt by three spellings of its path. Every answer
// must hold exactly the keys code and version.
TEST_F(WindowsServerFiles, LoadGivesTheTextWithLfLineEnds) {
    struct Case {
        const char* name;
        std::string file;      // below BASE_DIR
        std::string bytes;
        std::string filepath;  // as the request names it
        std::string code;
    } cases[] = {
        {"CR LF, by a drive path with backslashes", "proj/crlf.txt", "a\r\nb\r\n",
         windows_path(base() / "proj/crlf.txt"), "a\nb\n"},
        {"CR LF, by a drive path with forward slashes", "proj/crlf.txt", "a\r\nb\r\n",
         windows_path_with_slashes(base() / "proj/crlf.txt"), "a\nb\n"},
        {"CR LF, relative to BASE_DIR", "proj/crlf.txt", "a\r\nb\r\n", "proj/crlf.txt", "a\nb\n"},
        {"a byte-order mark stays", "proj/bom.py", "\xEF\xBB\xBFx = 1\r\n", "proj\\bom.py", "\xEF\xBB\xBFx = 1\n"},
        {"lone CRs and mixed ends", "proj/mixed.txt", "a\r\n\r\nb\rc\n", "proj/mixed.txt", "a\n\nb\nc\n"},
        {"a Japanese name and text", "proj/日本語.txt", "日本語\r\n", "proj/日本語.txt", "日本語\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(base() / c.file, c.bytes);
        test::JsonAnswer answer = test::get_json(server(), "/api/load", {{"filepath", c.filepath}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        // The "(none)" default turns a missing code field into a visible mismatch instead of an
        // exception.
        EXPECT_EQ(answer.body.value("code", "(none)"), c.code);
        EXPECT_TRUE(answer.body.contains("version")) << answer.body.dump();
        EXPECT_EQ(answer.body.size(), 2u) << answer.body.dump();
    }
}

// A missing "before" means the file does not exist before the save. "after" is the exact byte
// content expected on disk.
TEST_F(WindowsServerFiles, SaveWritesWindowsLineEndsWhereThePathLeads) {
    struct Case {
        const char* name;
        std::string filepath;               // as the request names it
        std::string file;                   // where it must land, below BASE_DIR
        std::optional<std::string> before;  // nothing: the file is new
        std::string code;
        std::string after;
    } cases[] = {
        {"new, by a drive path with backslashes", windows_path(base() / "saved/new.txt"), "saved/new.txt",
         std::nullopt, "one\ntwo\n", "one\r\ntwo\r\n"},
        {"new, by a drive path with forward slashes", windows_path_with_slashes(base() / "saved/fwd.txt"),
         "saved/fwd.txt", std::nullopt, "a\nb", "a\r\nb"},
        {"new, rooted on the drive of BASE_DIR", (base() / "saved/rooted.txt").string(), "saved/rooted.txt",
         std::nullopt, "r\n", "r\r\n"},
        {"new, relative, in folders made for it", "saved/deeper/still/rel.txt", "saved/deeper/still/rel.txt",
         std::nullopt, "rel\n", "rel\r\n"},
        {"new, relative with backslashes and a Japanese name", "saved\\日本語.txt", "saved/日本語.txt",
         std::nullopt, "日本語\n", "日本語\r\n"},
        {"a CR LF file keeps CR LF", "saved/crlf.txt", "saved/crlf.txt", "one\r\ntwo\r\n", "one\nTWO\n",
         "one\r\nTWO\r\n"},
        {"a CR LF file with a byte-order mark", "saved/bom.txt", "saved/bom.txt", "\xEF\xBB\xBFx\r\n",
         "\xEF\xBB\xBFy\n", "\xEF\xBB\xBFy\r\n"},
        {"an LF file keeps LF", "saved/lf.txt", "saved/lf.txt", "one\ntwo\n", "one\n2\n", "one\n2\n"},
        {"a CR LF that arrives is one line end", "saved/arrived.txt", "saved/arrived.txt", std::nullopt,
         "a\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file written before the save decides the line ends: a CR LF file keeps CR LF and an LF
        // file keeps LF, while a new file gets CR LF. For example, "a\nb" becomes "a\r\nb" with no
        // final line end added, and an incoming "a\r\nb\r\n" must not turn into CR CR LF.
        if (c.before) write_file(base() / c.file, *c.before);
        // The rooted case sends the host path string, which begins with "/"; its expected location
        // below BASE_DIR shows it is taken as rooted on BASE_DIR's drive.
        test::JsonAnswer answer = test::post_json(server(), "/api/save", {{"filepath", c.filepath}, {"code", c.code}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        EXPECT_EQ(answer.body.value("status", ""), "success") << answer.body.dump();
        EXPECT_TRUE(fs::exists(base() / c.file));
        EXPECT_EQ(read_file(base() / c.file), c.after);
    }
    // Nothing landed in the program's folder, and no temporary file was left.
    EXPECT_FALSE(fs::exists(workspace().tool() / "saved"));
    // Exactly one entry per case must remain, with the folder "deeper" holding the relative case.
    // Any temporary file left next to the targets would make this list longer.
    EXPECT_EQ(names_in(base() / "saved"),
              (std::vector<std::string>{"arrived.txt", "bom.txt", "crlf.txt", "deeper", "fwd.txt", "lf.txt",
                                        "new.txt", "rooted.txt", "日本語.txt"}));
}

// A round trip: the loaded code and version are sent back, the version as expected_version. The
// byte-order mark, the CR LF ends and the empty last line must all come back byte for byte, and
// a.c must be the only file in its folder.
TEST_F(WindowsServerFiles, ALoadedFileSavedAgainKeepsItsBytes) {
    const std::string original = "\xEF\xBB\xBF// 日本語\r\nint x;\r\n\r\n";
    write_file(base() / "kept/a.c", original);
    const std::string path = windows_path(base() / "kept/a.c");
    test::JsonAnswer loaded = test::get_json(server(), "/api/load", {{"filepath", path}});
    ASSERT_EQ(loaded.status, 200) << loaded.body.dump();
    test::JsonAnswer saved = test::post_json(
        server(), "/api/save",
        {{"filepath", path}, {"code", loaded.body.at("code")}, {"expected_version", loaded.body.at("version")}});
    EXPECT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(read_file(base() / "kept/a.c"), original);
    EXPECT_EQ(names_in(base() / "kept"), std::vector<std::string>{"a.c"});
}

}  // namespace
}  // namespace orindel
