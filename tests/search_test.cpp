// GET /api/grep over the real service and small fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <set>

#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ServerProcess;
using test::write_file;

// A program folder "tool" with the project "proj" beside it, so "proj" is
// also the relative path of the project.
class Search : public ::testing::Test {
protected:
    // Started at the first request, after the test has made its files.
    ServerProcess& server() { return ws.server(); }

    // Sends the query with no extra headers and hands back the raw result, so tests that need the
    // status or body of a refused request call this instead of grep.
    httplib::Result get(const httplib::Params& params) {
        return server().client().Get("/api/grep", params, httplib::Headers{});
    }

    // An empty target falls back to the absolute project path. ignore_case is sent only when
    // non-empty, so the server's default can be tested. A non-200 answer is recorded as a failure
    // but the test goes on, and with no answer at all an empty json value is returned.
    json grep(const std::string& keyword, const std::string& target = "", const std::string& ignore_case = "") {
        httplib::Params params{{"target_dir", target.empty() ? proj.string() : target}, {"keyword", keyword}};
        if (!ignore_case.empty()) params.emplace("ignore_case", ignore_case);
        auto res = get(params);
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        return res ? json::parse(res->body) : json();
    }

    // Takes the "file" member of each hit in answer order, one entry per matching line, so a file
    // with several hits appears several times.
    static std::vector<std::string> files_of(const json& answer) {
        std::vector<std::string> files;
        for (const json& hit : answer["results"]) files.push_back(hit["file"]);
        return files;
    }

    // OnFirstUse holds back the server process until server() is first called, so each test can
    // lay out its fixture files before the walk can see them.
    test::WorkspaceServer ws{test::ServerStart::OnFirstUse};
    // Absolute path of the project folder; the relative "proj" names the same folder from the
    // workspace.
    fs::path proj = ws / "proj";
};

// The order the walk must take, given the order in which the system lists
// each folder: a folder's files first, then its sub-folders depth first.
void listing_order(const fs::path& folder, const std::string& relative, const std::set<std::string>& wanted,
                   std::vector<std::string>& order) {
    // The folder is listed once into a vector, so the files pass and the folders pass both follow
    // the same order the server's walk would get.
    std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
    for (const auto& entry : entries) {
        // Relative names use "/" and carry the parent prefix, e.g. "sub/deep/" + "d.cpp" gives
        // "sub/deep/d.cpp".
        std::string name = relative + entry.path().filename().string();
        // Only wanted names are kept, so files under skipped folders never enter the order. A link
        // to a file is not a directory here and is kept like a file.
        if (!entry.is_directory() && wanted.count(name)) order.push_back(name);
    }
    // Only real folders are entered: link-to-sub reports is_directory through the link, but
    // is_symlink keeps it from being walked.
    for (const auto& entry : entries)
        if (entry.is_directory() && !entry.is_symlink())
            listing_order(entry.path(), relative + entry.path().filename().string() + "/", wanted, order);
}

TEST_F(Search, WalksFilesBeforeFoldersDepthFirstAndSkipsFoldersByExactName) {
    // Folder skipping is by exact, case-sensitive name. "Vendor" and "Node_Modules" are walked,
    // while the lower-case folders in not_searched are skipped at any depth, as are ".git",
    // "__pycache__" and "tool".
    const std::vector<std::string> searched = {
        "a.js", "b.py", "MAIN.PY", "app.min.js", "x.h", "y.verse", "link.js",
        "sub/c.js", "sub/deep/d.cpp", "sub/deep/e.jsx", "sub/z.tsx", "Vendor/f.js", "lib/k.js", "Node_Modules/n.js",
    };
    // Each of these either has an extension outside the searched set or lies under a skipped
    // folder name, even when nested, as in "sub/tool" and "sub/deep/.git".
    const std::vector<std::string> not_searched = {
        "README", "notes.txt", "style.scss", "sub/deep/node_modules/g.js", "vendor/h.js", "node_modules/i.js",
        ".git/j.js", "__pycache__/k.py", "tool/l.js", "sub/tool/m.js", "sub/deep/.git/o.js",
    };
    // link.js is made below as a link to a.js instead of as a plain file.
    for (const std::string& name : searched)
        if (name != "link.js") write_file(proj / name, "// needle\n");
    for (const std::string& name : not_searched) write_file(proj / name, "// needle\n");
    fs::create_symlink(proj / "sub", proj / "link-to-sub");    // a folder link is never entered
    fs::create_symlink(proj / "a.js", proj / "link.js");       // a file link is a file
    // A dangling link is not reported and must not stop the walk or write an error log.
    fs::create_symlink(proj / "missing.js", proj / "broken.js");

    // The upper-case keyword finds the lower-case "needle" only through the default
    // case-insensitive match.
    json answer = grep("NEEDLE");
    std::vector<std::string> order;
    // The expected order is taken from the live listing, because directory_iterator order depends
    // on the file system.
    listing_order(proj, "", std::set<std::string>(searched.begin(), searched.end()), order);
    EXPECT_EQ(files_of(answer), order);
    // Guards against listing_order dropping a name, which would let the order check above pass on
    // a shorter list.
    EXPECT_EQ(order.size(), searched.size());
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(Search, SizeLimitIsOneMebibyteInclusive) {
    // "needle" (6 bytes) plus 1018 'x' plus "\n" makes 1025 bytes.
    std::string line = "needle" + std::string(1018, 'x') + "\n";  // 1025 bytes
    // 1048576 - 1025 = 1047551 spaces make at_limit.js exactly 1048576 bytes, which is still
    // searched. The one extra leading space makes above_limit.js 1048577 bytes, which is skipped.
    std::string exactly(1048576 - line.size(), ' ');
    write_file(proj / "at_limit.js", exactly + line);
    write_file(proj / "sub/above_limit.js", " " + exactly + line);
    json answer = grep("needle");
    EXPECT_EQ(files_of(answer), std::vector<std::string>{"at_limit.js"});
    EXPECT_EQ(answer["results"][0]["line"], 1);
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(Search, StopsAtFiveHundredResultsInTheMiddleOfAFile) {
    // Builds count lines "hit 1", "hit 2", …, each matching "HIT" exactly once.
    auto lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "hit " + std::to_string(i + 1) + "\n";
        return text;
    };
    // results and last_line follow from the 500 cap: 300 hits from a.js, then as many from
    // sub/b.js as still fit. A second file of 199 lines gives 499 hits, so the limit is not
    // reached.
    struct Case {
        int first, second;
        std::size_t results;
        bool limit_reached;
        int last_line;
    } cases[] = {
        {300, 300, 500, true, 200},  // stops at the 200th line of the second file
        {300, 200, 500, true, 200},  // exactly 500 matches
        {300, 199, 499, false, 199},
    };
    write_file(proj / "a.js", "");
    for (const Case& c : cases) {
        // Both files are rewritten each round. a.js comes first because a folder's files are
        // walked before its sub-folders.
        write_file(proj / "a.js", lines(c.first));
        write_file(proj / "sub/b.js", lines(c.second));
        json answer = grep("HIT");
        // ASSERT ends the round early, so the indexed checks below never read past the end of a
        // short result.
        ASSERT_EQ(answer["results"].size(), c.results) << c.first << "+" << c.second;
        EXPECT_EQ(answer["limit_reached"], c.limit_reached);
        EXPECT_EQ(answer["results"].back()["file"], "sub/b.js");
        EXPECT_EQ(answer["results"].back()["line"], c.last_line);
        // Index 299 is a.js's 300th and last hit, so a.js was read to its end before the second
        // file.
        EXPECT_EQ(answer["results"][299]["file"], "a.js");
    }
}

TEST_F(Search, IgnoreCaseByDefaultAndOnRequest) {
    write_file(proj / "a.js", "foo\nFOO\nFoo\n");
    struct Case {
        std::string ignore_case;
        std::vector<int> lines;
    } cases[] = {{"", {1, 2, 3}}, {"true", {1, 2, 3}}, {"false", {3}}, {"FALSE", {3}}, {"0", {3}}, {"no", {3}}};
    for (const Case& c : cases) {
        std::vector<int> lines;
        json answer = grep("Foo", "", c.ignore_case);
        for (const json& hit : answer["results"]) lines.push_back(hit["line"]);
        EXPECT_EQ(lines, c.lines) << c.ignore_case;
    }
    // A value that is not read as true or false, such as "maybe", is refused with 422 instead of
    // falling back to the default.
    auto refused = get({{"target_dir", proj.string()}, {"keyword", "Foo"}, {"ignore_case", "maybe"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(Search, ReadsLinesAsTextAndShowsTheirStart) {
    // 149 'x' plus the two-byte "ä" is 150 characters and 151 bytes. The expected text keeps
    // exactly these, so a hit's text is cut after 150 characters, counted as characters rather
    // than bytes.
    std::string long_line = std::string(149, 'x') + "\u00E4" + std::string(50, 'y') + " needle";
    // A BOM stays as U+FEFF. A lone CR ends a line like LF or CRLF. Invalid bytes become U+FFFD
    // and can be searched for. A line is trimmed, ideographic space included, before matching, so
    // " needle " hits only mid-line. A keyword with a newline never matches. Case folding maps the
    // Kelvin sign to k.
    struct Case {
        std::string name;
        std::string bytes;
        std::string keyword;
        std::vector<std::pair<int, std::string>> hits;
    } cases[] = {
        {"bom", "\xEF\xBB\xBF needle\n", "needle", {{1, "\uFEFF needle"}}},
        {"lone_cr", "a\rneedle\r\nb\nneedle\r", "needle", {{2, "needle"}, {4, "needle"}}},
        {"invalid", "\xFF needle \xE3\x81\n", "needle", {{1, "\uFFFD needle \uFFFD"}}},
        {"replacement", "a\xFF" "b\n", "\uFFFD", {{1, "a\uFFFD" "b"}}},
        {"long", long_line, "needle", {{1, std::string(149, 'x') + "\u00E4"}}},
        {"trimmed", "\u3000\t needle at start\nat the end needle \nin needle the middle\n", " needle ",
         {{3, "in needle the middle"}}},
        {"line_break", "needle\nneedle\n", "needle\nneedle", {}},
        {"unicode_case", "\u00C4RGER \u212Aelvin\nIstanbul \u0130stanbul\n", "\u00E4rger kelvin", {{1, "\u00C4RGER \u212Aelvin"}}},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, so each round searches only its own.
        fs::remove_all(proj);
        write_file(proj / (c.name + ".js"), c.bytes);
        std::vector<std::pair<int, std::string>> hits;
        json answer = grep(c.keyword);
        for (const json& hit : answer["results"]) hits.emplace_back(hit["line"], hit["text"]);
        EXPECT_EQ(hits, c.hits) << c.name;
    }
}

TEST_F(Search, AnswersWithForwardSlashPathsAndTheTargetAsSent) {
    write_file(proj / "src/a.js", "needle\n");
    // Three spellings of one folder: relative, relative with "./" and a trailing slash, and
    // absolute.
    for (const std::string& target : std::vector<std::string>{"proj", "./proj/", proj.string()}) {
        json answer = grep("needle", target);
        // target_dir echoes the string as sent, "file" is relative with forward slashes, and
        // "full_path" is absolute. The dumps of parsed json are compared, which ignores member
        // order.
        EXPECT_EQ(answer.dump(), json::parse(R"({"results": [{"file": "src/a.js", "full_path": ")" +
                                             (proj / "src/a.js").string() +
                                             R"(", "line": 1, "text": "needle"}], "limit_reached": false, "target_dir": ")" +
                                             target + R"("})")
                                     .dump());
        // Members in this order.
        auto res = get({{"target_dir", target}, {"keyword", "needle"}});
        // Byte positions in the raw body fix the member order that the parsed comparison above
        // cannot see.
        EXPECT_LT(res->body.find("\"results\""), res->body.find("\"limit_reached\""));
        EXPECT_LT(res->body.find("\"limit_reached\""), res->body.find("\"target_dir\""));
        EXPECT_LT(res->body.find("\"file\""), res->body.find("\"full_path\""));
    }
}

TEST_F(Search, EmptyKeywordAndFolderErrors) {
    write_file(proj / "a.js", "x\n");
    // An empty keyword answers 200 with no results and, going by the expected body, no target_dir.
    // A missing folder gives 404 and a file given as the target gives 400, each with a fixed
    // detail text.
    struct Case {
        httplib::Params params;
        int status;
        std::string body;
    } cases[] = {
        {{{"target_dir", "proj"}, {"keyword", ""}}, 200, R"({"results":[],"limit_reached":false})"},
        {{{"target_dir", "gone"}, {"keyword", ""}}, 404, R"({"detail":"対象のファイルまたはフォルダが見つかりません。"})"},
        {{{"target_dir", "proj/a.js"}, {"keyword", "x"}}, 400, R"({"detail":"指定されたパスはディレクトリではありません。"})"},
    };
    for (const Case& c : cases) {
        auto res = get(c.params);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.body);
    }
    // Leaving keyword or target_dir out entirely gives 422, unlike an empty keyword.
    for (httplib::Params params : {httplib::Params{{"keyword", "x"}}, httplib::Params{{"target_dir", "proj"}}}) {
        auto res = get(params);
        EXPECT_EQ(res->status, 422);
    }
    // The 404 and 400 answers each add an error-log entry with the same detail text as the
    // response body.
    std::string log = server().error_log();
    EXPECT_NE(log.find("API Error [404] on GET /api/grep - Detail: 対象のファイルまたはフォルダが見つかりません。"),
              std::string::npos);
    EXPECT_NE(log.find("API Error [400] on GET /api/grep - Detail: 指定されたパスはディレクトリではありません。"),
              std::string::npos);
}

TEST_F(Search, APipeOrDeviceNamedLikeASourceFileDoesNotHoldItUp) {
    write_file(proj / "a.js", "needle\n");
    // A named pipe with a .js name would block a reader that has no writer. A link to /dev/zero
    // would never reach end of file.
    ASSERT_EQ(::mkfifo((proj / "pipe.js").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", proj / "zero.js");
    json answer = grep("needle");
    // Only the regular file is reported; neither the pipe nor the device link appears.
    EXPECT_EQ(files_of(answer), std::vector<std::string>{"a.js"});
}

}  // namespace
}  // namespace orindel
