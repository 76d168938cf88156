/*
 * Tests ErrorLog on real files: the exact text of one entry, deletion of a former log at attach,
 * that threads never split each other's entries, rotation to a .1 file at a size limit, escaping
 * of control characters, shortening of logged paths, and that a folder which cannot be written
 * does not throw.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "app/platform/error_log.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(ErrorLog, EntryFormat) {
    // A newline is added after the message even when it already ends in one, so such a message
    // leaves a blank line; with the last argument true every \n becomes \r\n.
    EXPECT_EQ(ErrorLog::format_entry("2026-01-02 03:04:05", "ERROR", "boom", false),
              "2026-01-02 03:04:05 [ERROR] boom\n");
    EXPECT_EQ(ErrorLog::format_entry("2026-01-02 03:04:05", "ERROR", "a\n  b\n", false),
              "2026-01-02 03:04:05 [ERROR] a\n  b\n\n");
    EXPECT_EQ(ErrorLog::format_entry("2026-01-02 03:04:05", "ERROR", "a\nb\n", true),
              "2026-01-02 03:04:05 [ERROR] a\r\nb\r\n\r\n");
}

TEST(ErrorLog, OldLogDeletedAtAttachAndFileCreatedAtFirstEntry) {
    TempDir dir;
    fs::path path = dir / "error.log";
    write_file(path, "old run\n");
    ErrorLog log;
    log.attach(path);
    // attach deletes the former run's log at once; the file returns only with the first error,
    // since the warning and debug entries here are not written.
    EXPECT_FALSE(fs::exists(path));
    log.warning("dropped");
    log.debug("dropped");
    EXPECT_FALSE(fs::exists(path));
    log.error("first");
    std::string content = read_file(path);  // readable at once: nothing is held back
    EXPECT_TRUE(std::regex_match(content, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] first\n)")))
        << content;
}

TEST(ErrorLog, ConcurrentEntriesNeverInterleave) {
    TempDir dir;
    ErrorLog log;
    log.attach(dir / "error.log");
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.error("writer " + std::to_string(t) + " line one\n  line two " + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    std::string content = read_file(dir / "error.log");
    std::regex entry(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] writer (\d) line one\n  line two (\d+)\n)");
    size_t entries = 0;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), entry); it != std::sregex_iterator(); ++it)
        ++entries;
    // Eight writers times 200 entries: all 1600 match the two-line pattern only if no entry was
    // split by another writer's text.
    EXPECT_EQ(entries, 1600u);
}

TEST(ErrorLog, AtItsSizeLimitTheLogMovesAsideAndTheLatestEntriesAreKept) {
    TempDir dir;
    ErrorLog log;
    const std::uintmax_t limit = 4000;
    write_file(dir / "error.log.1", "a former run's older half\n");
    log.attach(dir / "error.log", limit);
    // attach also removes a moved-aside half left by a former run.
    EXPECT_FALSE(fs::exists(dir / "error.log.1"));
    // Each entry is 89 bytes once the number has three digits, so about 44 fit under 4000 and the
    // log moves aside several times.
    for (int i = 0; i < 500; ++i) log.error("entry " + std::to_string(i) + " " + std::string(50, 'x'));
    std::string current = read_file(dir / "error.log");
    std::string older = read_file(dir / "error.log.1");
    // The older half was moved aside full; the current one fills up again.
    EXPECT_LE(current.size(), limit);
    EXPECT_LE(older.size(), limit);
    // Being fuller than the limit minus 200 shows the half was moved aside only when the next
    // entry would not fit.
    EXPECT_GT(older.size(), limit - 200);
    // The last entry is there, whole, and the older half ends where the
    // current one begins; nothing else is kept.
    EXPECT_NE(current.find("entry 499 " + std::string(50, 'x') + "\n"), std::string::npos);
    const size_t first_kept = std::stoul(older.substr(older.find("entry ") + 6));
    const size_t first_current = std::stoul(current.substr(current.find("entry ") + 6));
    const size_t last_older = std::stoul(older.substr(older.rfind("entry ") + 6));
    EXPECT_EQ(last_older + 1, first_current);
    // A first kept number above 0 shows that earlier halves were discarded rather than kept as
    // further files.
    EXPECT_GT(first_kept, 0u);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().filename().string().starts_with("error.log");
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(fs::status(dir / "error.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ErrorLog, ControlCharactersAreEscapedAndOnlyTheMessagesOwnLineBreaksKept) {
    TempDir dir;
    ErrorLog log;
    log.attach(dir / "error.log");
    log.error("first\r\x1b[2Jline\n  second line\t" + one_line("from\noutside\x7f"));
    std::string content = read_file(dir / "error.log");
    EXPECT_TRUE(std::regex_match(
        content, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] first\\r\\x1b\[2Jline\n  second line\\tfrom\\noutside\\x7f\n)")))
        << content;
    // 605 bytes are shortened to their first 512 ("/api/" plus 507 p) followed by the original
    // size; in the next check the two-byte ä would straddle byte 512, so the cut falls back to
    // 511.
    EXPECT_EQ(logged_path("/api/" + std::string(600, 'p')), "/api/" + std::string(507, 'p') + "...(605 bytes)");
    // Never cut inside a character.
    EXPECT_EQ(logged_path("/" + std::string(510, 'p') + "ä" + "tail"), "/" + std::string(510, 'p') + "...(517 bytes)");
}

// error swallows the failed write instead of throwing.
TEST(ErrorLog, UnwritableFolderLosesTheEntryOnly) {
    ErrorLog log;
    log.attach("/nonexistent-folder-for-orindel/error.log");
    EXPECT_NO_THROW(log.error("lost"));
}

}  // namespace
}  // namespace orindel
