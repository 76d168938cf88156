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
    EXPECT_EQ(entries, 1600u);
}

TEST(ErrorLog, StopsAtItsSizeLimitWithALastLineThatSaysSo) {
    TempDir dir;
    ErrorLog log;
    const std::uintmax_t limit = 4000;
    log.attach(dir / "error.log", limit);
    for (int i = 0; i < 500; ++i) log.error("entry " + std::to_string(i) + " " + std::string(50, 'x'));
    std::string content = read_file(dir / "error.log");
    EXPECT_LE(content.size(), limit);
    EXPECT_GT(content.size(), limit - 200);
    std::string last_line = content.substr(content.rfind('\n', content.size() - 2) + 1);
    EXPECT_TRUE(std::regex_match(
        last_line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] error.log reached its size limit of 4000 bytes; later entries were dropped\n)")))
        << last_line;
    EXPECT_EQ(content.find("entry 499"), std::string::npos);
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
    EXPECT_EQ(logged_path("/api/" + std::string(600, 'p')), "/api/" + std::string(507, 'p') + "...(605 bytes)");
    // Never cut inside a character.
    EXPECT_EQ(logged_path("/" + std::string(510, 'p') + "ä" + "tail"), "/" + std::string(510, 'p') + "...(517 bytes)");
}

TEST(ErrorLog, UnwritableFolderLosesTheEntryOnly) {
    ErrorLog log;
    log.attach("/nonexistent-folder-for-orindel/error.log");
    EXPECT_NO_THROW(log.error("lost"));
}

}  // namespace
}  // namespace orindel
