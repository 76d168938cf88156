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

TEST(ErrorLog, UnwritableFolderLosesTheEntryOnly) {
    ErrorLog log;
    log.attach("/nonexistent-folder-for-orindel/error.log");
    EXPECT_NO_THROW(log.error("lost"));
}

}  // namespace
}  // namespace orindel
