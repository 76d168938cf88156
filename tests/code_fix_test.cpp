/*
 * Tests process_code_fix, which merges an AI rewrite into the original text line by line and
 * returns the result joined with LF. check runs each case in three modes: safe, auto, and replace
 * as any other mode. In these cases safe restores comment and blank lines that the AI dropped.
 * auto also keeps a deleted stretch that holds a comment or blank line, or three or more code
 * lines. Every mode keeps the original where the AI wrote an omission marker or changed only white
 * space, and the file extension decides which lines count as comments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/services/fix/code_fix.h"
#include "app/services/fix/comment_lines.h"

namespace orindel {
namespace {

// The lines joined with LF, as the merge gives them.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // Puts LF between lines but none after the last, because process_code_fix returns text without
    // a final line break; no parts give an empty text.
    for (std::size_t k = 0; k < parts.size(); ++k) text += (k ? "\n" : "") + parts[k];
    return text;
}

std::string lines(std::initializer_list<std::string> parts) { return joined(parts); }

// Each case gives the result of "safe", of "auto" and of any other mode.
struct Case {
    const char* what;
    std::string filepath;
    std::string original;
    std::string ai;
    std::string safe;
    std::string automatic;
    std::string other;
};

void check(const Case& c) {
    SCOPED_TRACE(c.what);
    // Every case uses SystemName::Other, so a backslash in filepath is not a separator here.
    EXPECT_EQ(process_code_fix(c.original, c.ai, "safe", c.filepath, SystemName::Other), c.safe);
    EXPECT_EQ(process_code_fix(c.original, c.ai, "auto", c.filepath, SystemName::Other), c.automatic);
    // replace stands for any mode other than the exact strings safe and auto, as
    // ModesAreComparedExactly shows.
    EXPECT_EQ(process_code_fix(c.original, c.ai, "replace", c.filepath, SystemName::Other), c.other);
}

TEST(CodeFix, WorkedExamples) {
    const std::string head_comment_return = lines({"def f():", "    # why", "    return 1"});
    const std::string five = lines({"a = 1;", "b = 2;", "c = 3;", "d = 4;", "e = 5;"});
    const std::string note_original = lines({"function f() {", "  a();", "  b();", "  c();", "}"});
    const std::string tabs = lines({"\tif (x)  {", "\t\treturn;", "\t}"});
    // In five the AI keeps a and e and drops b, c and d: safe accepts the three deletions, and
    // auto puts all five lines back. When only b and c are dropped from four lines, auto accepts.
    // In the tab case every line matches after normalize_line, so the original's tabs and double
    // space stay in all modes.
    const Case cases[] = {
        {"dropped comment", "src/f.py", head_comment_return, lines({"def f():", "    return 1"}),
         head_comment_return, head_comment_return, lines({"def f():", "    return 1"})},
        {"three deleted code lines", "x.c", five, lines({"a = 1;", "e = 5;"}),
         lines({"a = 1;", "e = 5;"}), five, lines({"a = 1;", "e = 5;"})},
        {"two deleted code lines", "x.c", lines({"a = 1;", "b = 2;", "c = 3;", "d = 4;"}), lines({"a = 1;", "d = 4;"}),
         lines({"a = 1;", "d = 4;"}), lines({"a = 1;", "d = 4;"}), lines({"a = 1;", "d = 4;"})},
        {"changed line below a comment", "notes", lines({"// why", "x = 1;", "return x;"}), lines({"x = 2;", "return x;"}),
         lines({"// why", "x = 2;", "return x;"}), lines({"// why", "x = 2;", "return x;"}), lines({"x = 2;", "return x;"})},
        {"omission note", "f.js", note_original, lines({"function f() {", "  // ...", "  d();", "}"}),
         note_original, note_original, note_original},
        {"white space only", "f.c", tabs, lines({"    if (x) {", "        return;", "    }"}), tabs, tabs, tabs},
    };
    for (const Case& c : cases) check(c);
}

TEST(CodeFix, EdgeCases) {
    const std::string comment_and_code = lines({"// c", "x();"});
    const std::string three_code = lines({"x();", "y();", "z();"});
    // CR LF and a final break vanish even from identical texts. VT, FF, 0x1c to 0x1e, NEL, U+2028,
    // U+2029 and a lone CR each end a line. These count as omission markers and keep the original
    // stretch: a note with 中略 or 省略, the identifier omitted_total and a ... spread. A capital
    // Omitted and the single ellipsis character do not count.
    const Case cases[] = {
        {"identical texts lose the final break and CR LF", "a.c", "a\r\nb\r\n", "a\r\nb\r\n", "a\nb", "a\nb", "a\nb"},
        {"every line break becomes LF", "a.c", "a\vb\fc\x1c" "d\x1d" "e\x1e" "f\u0085g\u2028h\u2029i\rj",
         "a\vb\fc\x1c" "d\x1d" "e\x1e" "f\u0085g\u2028h\u2029i\rj", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj",
         "a\nb\nc\nd\ne\nf\ng\nh\ni\nj", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj"},
        {"empty texts", "a.c", "", "", "", "", ""},
        {"empty AI text, comment and code", "a.c", comment_and_code, "", "// c", comment_and_code, ""},
        {"empty AI text, two code lines", "a.c", lines({"x();", "y();"}), "", "", "", ""},
        {"empty AI text, three code lines", "a.c", three_code, "", "", three_code, ""},
        {"empty original", "a.c", "", "x\ny\n", "x\ny", "x\ny", "x\ny"},
        {"empty original, AI note", "a.c", "", "x\n// 中略\n", "", "", ""},
        {"spread in a new line", "a.js", lines({"a();", "b();"}), lines({"a();", "f(...args);", "b();"}),
         lines({"a();", "b();"}), lines({"a();", "b();"}), lines({"a();", "b();"})},
        {"spread in a changed line", "a.js", lines({"a();", "old();", "b();"}), lines({"a();", "f(...args);", "b();"}),
         lines({"a();", "old();", "b();"}), lines({"a();", "old();", "b();"}), lines({"a();", "old();", "b();"})},
        {"marker inside an identifier", "a.js", lines({"a();", "x = 1;", "b();"}), lines({"a();", "omitted_total = 2;", "b();"}),
         lines({"a();", "x = 1;", "b();"}), lines({"a();", "x = 1;", "b();"}), lines({"a();", "x = 1;", "b();"})},
        {"省略 in a changed stretch", "a.js", lines({"a();", "x = 1;", "y = 2;"}), lines({"a();", "// 省略", "z = 3;"}),
         lines({"a();", "x = 1;", "y = 2;"}), lines({"a();", "x = 1;", "y = 2;"}), lines({"a();", "x = 1;", "y = 2;"})},
        {"capital Omitted and the ellipsis character are no markers", "a.js", lines({"a();", "x = 1;", "b();"}),
         lines({"a();", "Omitted = f(\u2026);", "b();"}), lines({"a();", "Omitted = f(\u2026);", "b();"}),
         lines({"a();", "Omitted = f(\u2026);", "b();"}), lines({"a();", "Omitted = f(\u2026);", "b();"})},
        {"lines that differ only in case differ", "a.c", "X();", "x();", "x();", "x();", "x();"},
    };
    for (const Case& c : cases) check(c);
}

TEST(CodeFix, CommentLinesByExtension) {
    const Case cases[] = {
        {".bat: REM and Remote count, rename does not", "run.bat",
         lines({"@echo off", "REM note", "Remote x", "rename a b", "::label", "echo done"}), lines({"@echo off", "echo done"}),
         lines({"@echo off", "REM note", "Remote x", "::label", "echo done"}),
         lines({"@echo off", "REM note", "Remote x", "rename a b", "::label", "echo done"}), lines({"@echo off", "echo done"})},
        {".CMD lower-cased, rem in mixed case", "C:/x/RUN.CMD", lines({"ReM a", "rename b", "go"}), "go",
         lines({"ReM a", "go"}), lines({"ReM a", "rename b", "go"}), "go"},
        {".cpp: #include and * lines", "a.cpp", lines({"#include <vector>", "using std::vector;", " * doc", "int x;"}), "int x;",
         lines({"#include <vector>", " * doc", "int x;"}), lines({"#include <vector>", "using std::vector;", " * doc", "int x;"}),
         "int x;"},
        {".h is the last row too", "a.h", lines({"#include <map>", "int y;", "int x;"}), "int x;",
         lines({"#include <map>", "int x;"}), lines({"#include <map>", "int y;", "int x;"}), "int x;"},
        {".md headings and list items", "README.md", lines({"# Title", "* item", "text", "end"}), "end",
         lines({"# Title", "* item", "end"}), lines({"# Title", "* item", "text", "end"}), "end"},
        {".env has no extension", "config/.env", lines({"# key", "A=1", "B=2"}), "B=2", lines({"# key", "B=2"}),
         lines({"# key", "A=1", "B=2"}), "B=2"},
        {"no dot at all", "Makefile", lines({"// x", "A=1", "B=2"}), "B=2", lines({"// x", "B=2"}),
         lines({"// x", "A=1", "B=2"}), "B=2"},
        {".css knows no #", "s.css", lines({"# x", "a {}", "b {}"}), "b {}", "b {}", "b {}", "b {}"},
        {".PY lower-cased: ''' counts, // does not", "T.PY", lines({"'''doc", "// x", "y = 1"}), "y = 1",
         lines({"'''doc", "y = 1"}), lines({"'''doc", "// x", "y = 1"}), "y = 1"},
        {".html comments", "i.html", lines({"<!-- a -->", "<p>", "x"}), "x", lines({"<!-- a -->", "x"}),
         lines({"<!-- a -->", "<p>", "x"}), "x"},
        {".php: <!-- and # count", "p.php", lines({"<!-- a -->", "# b", "echo 1;", "end();"}), "end();",
         lines({"<!-- a -->", "# b", "end();"}), lines({"<!-- a -->", "# b", "echo 1;", "end();"}), "end();"},
        {".sh: # counts, // does not", "run.sh", lines({"# note", "// x", "ls"}), "ls", lines({"# note", "ls"}),
         lines({"# note", "// x", "ls"}), "ls"},
        {".yaml: /* is no comment", "c.yaml", lines({"# note", "/* x", "end: 1"}), "end: 1", lines({"# note", "end: 1"}),
         lines({"# note", "/* x", "end: 1"}), "end: 1"},
        {".yml: * is no comment", "c.yml", lines({"# note", "*alias", "end: 1"}), "end: 1", lines({"# note", "end: 1"}),
         lines({"# note", "*alias", "end: 1"}), "end: 1"},
        {".jsp: <%-- counts", "v.jsp", lines({"<%-- a --%>", "<p>", "x"}), "x", lines({"<%-- a --%>", "x"}),
         lines({"<%-- a --%>", "<p>", "x"}), "x"},
        {".htm comments", "i.htm", lines({"<!-- a -->", "<p>", "x"}), "x", lines({"<!-- a -->", "x"}),
         lines({"<!-- a -->", "<p>", "x"}), "x"},
        {".vue comments", "c.vue", lines({"<!-- a -->", "<div>", "x"}), "x", lines({"<!-- a -->", "x"}),
         lines({"<!-- a -->", "<div>", "x"}), "x"},
        {".xml comments", "p.xml", lines({"<!-- a -->", "<b/>", "x"}), "x", lines({"<!-- a -->", "x"}),
         lines({"<!-- a -->", "<b/>", "x"}), "x"},
        {".erb comments", "v.erb", lines({"<!-- a -->", "<%= t %>", "x"}), "x", lines({"<!-- a -->", "x"}),
         lines({"<!-- a -->", "<%= t %>", "x"}), "x"},
        {"blank and white-space lines are empty lines", "a.c", lines({"a();", "", " \t\u3000", "b();"}), lines({"a();", "b();"}),
         lines({"a();", "", " \t\u3000", "b();"}), lines({"a();", "", " \t\u3000", "b();"}), lines({"a();", "b();"})},
    };
    // Extensions are lower-cased first, so .CMD and .PY follow .cmd and .py. Lines holding only
    // spaces, tabs or U+3000 are empty lines, which safe and auto restore like comments.
    for (const Case& c : cases) check(c);
}

TEST(CodeFix, MovedFunction) {
    // The longer function matches; the shorter is deleted at its old place
    // and inserted at its new one.
    const std::string original = lines({"// one", "int one() {", "  return 1;", "}", "", "// two", "int two() {", "  a();",
                                        "  b();", "  return 2;", "}"});
    const std::string ai = lines({"// two", "int two() {", "a();", "b();", "return 2;", "}", "", "// one", "int one() {",
                                  "return 1;", "}"});
    // Matched lines keep the original's text, so two comes back indented although the AI dropped
    // the indentation. safe keeps only the comment and blank line of the old one. auto keeps the
    // whole original, whose deleted stretch holds a comment, and appends the AI's one.
    const std::string two = lines({"// two", "int two() {", "  a();", "  b();", "  return 2;", "}"});
    const std::string one_from_ai = lines({"", "// one", "int one() {", "return 1;", "}"});
    check({"moved function", "m.c", original, ai, lines({"// one", ""}) + "\n" + two + "\n" + one_from_ai,
           original + "\n" + one_from_ai, two + "\n" + one_from_ai});
}

TEST(CodeFix, PopularBlankLineWidensTheChangedStretch) {
    // The AI text has `size` lines: distinct code lines, nine spread blank
    // lines, and the stretch R, blank, S where the original has P, blank, Q.
    auto texts = [](std::size_t size) {
        std::vector<std::string> original, ai;
        for (std::size_t k = 0; ai.size() < size; ++k) {
            std::string line = "code(" + std::to_string(k) + ");";
            if (k > 0 && k % 10 == 0 && k < 100) line = "";
            original.push_back(line);
            ai.push_back(line);
            // Blanks at k = 10, 20 up to 90 give nine, and the blank between r and s is the tenth.
            // After code(150) the original gets p, blank, q and the AI gets r, blank, s.
            if (k == 150) {
                original.insert(original.end(), {"p();", "", "q();"});
                ai.insert(ai.end(), {"r();", "", "s();"});
            }
        }
        return std::pair{original, ai};
    };

    auto [original, ai] = texts(200);
    ASSERT_EQ(ai.size(), 200u);
    ASSERT_EQ(std::count(ai.begin(), ai.end(), ""), 10);
    // With 200 lines the blank line is popular (10 > 3): one replace of three
    // lines, whose blank line "safe" restores before the AI's three lines.
    std::vector<std::string> expected = original;
    auto at = std::find(expected.begin(), expected.end(), "p();") - expected.begin();
    expected.erase(expected.begin() + at, expected.begin() + at + 3);
    // The three lines from p are replaced by the original's blank line followed by r, blank, s, so
    // two blank lines stand there.
    expected.insert(expected.begin() + at, {"", "r();", "", "s();"});
    EXPECT_EQ(process_code_fix(joined(original), joined(ai), "safe", "a.c"), joined(expected));

    // With 199 lines nothing is popular and the blank line matches.
    auto [original199, ai199] = texts(199);
    ASSERT_EQ(ai199.size(), 199u);
    // At 199 lines the blank between r and s can anchor the match, so safe accepts p becoming r
    // and q becoming s, and the AI text comes back unchanged.
    EXPECT_EQ(process_code_fix(joined(original199), joined(ai199), "safe", "a.c"), joined(ai199));
}

TEST(CodeFix, ModesAreComparedExactly) {
    const std::string original = lines({"def f():", "    # why", "    return 1"});
    const std::string ai = lines({"def f():", "    return 1"});
    // Upper case, mixed case, a leading space and an empty mode all act as the other mode,
    // returning the AI text with the comment dropped.
    for (const char* mode : {"SAFE", "Auto", " safe", ""})
        EXPECT_EQ(process_code_fix(original, ai, mode, "f.py"), ai) << "[" << mode << "]";
}

TEST(CodeFix, NormalizedLines) {
    // Both ends are trimmed, and runs of spaces, tabs and no-break spaces collapse to one space. A
    // zero-width space stays as text, and a line of only spaces and U+3000 becomes empty.
    EXPECT_EQ(normalize_line("\t  int   x =\u00a0\u00a01;  "), "int x = 1;");
    EXPECT_EQ(normalize_line("a\u200bb"), "a\u200bb");
    EXPECT_EQ(normalize_line(" \u3000 "), "");
}

TEST(CodeFix, FileExtension) {
    struct Row {
        SystemName system;
        std::string filepath, extension;
    } rows[] = {
        {SystemName::Other, "", ""},
        {SystemName::Other, "dir/a.PY", ".py"},
        {SystemName::Other, "a.tar.GZ", ".gz"},
        {SystemName::Other, ".env", ""},
        {SystemName::Other, "x/..env", ""},
        {SystemName::Other, "Makefile", ""},
        {SystemName::Other, "name.", "."},
        {SystemName::Other, "a..b", ".b"},
        {SystemName::Other, "dir.d/Makefile", ""},
        {SystemName::Other, "ÄRGER.ÜBER", ".über"},
        {SystemName::Other, "dir.x\\file", ".x\\file"},
        {SystemName::Darwin, "dir.x\\file", ".x\\file"},
        {SystemName::Windows, "dir.x\\file", ""},
        {SystemName::Windows, "C:\\src\\main.CPP", ".cpp"},
        {SystemName::Windows, "C:/src\\.env", ""},
    };
    // The extension is the lower-cased text from the last dot of the final name, non-ASCII letters
    // included, and a dot in a folder name does not count. Names beginning with a dot, such as
    // .env and ..env, have none, and a trailing dot gives a lone dot. Only Windows treats a
    // backslash as a separator, so dir.x\file keeps .x\file elsewhere.
    for (const Row& row : rows)
        EXPECT_EQ(file_extension(row.system, row.filepath), row.extension) << row.filepath;
}

}  // namespace
}  // namespace orindel
