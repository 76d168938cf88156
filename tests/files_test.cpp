/*
 * Exercises the atomic writer and the byte reader against a fresh temporary folder in each test.
 * Every test writes through write_file_atomically or reads through read_file_bytes. It then checks
 * the contents, the permission bits read back with stat, or that only the target is left in the
 * folder. The helpers mode_of and expect_only are shared by the tests, and OWNER_ONLY is passed
 * wherever a 0600 result is expected.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "app/platform/atomic_file.h"
#include "app/platform/files.h"
#include "support/temp_dir.h"

namespace orindel::files {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Asks for mode 0600 on the written file; the first test shows this applies even when the file
// being replaced has wider bits.
const AtomicWriteOptions OWNER_ONLY{.mode = 0600};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Masks off the file-type bits so only the permission, setuid, setgid and sticky bits remain;
    // for a regular file with st_mode 0100600 this yields 0600.
    return info.st_mode & 07777;
}

// Only the target is left in the folder: no temporary file stays behind.
void expect_only(const fs::path& folder, const fs::path& name) {
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), name) << "left behind: " << entry.path();
}

TEST(WriteFileAtomically, OwnerOnlyFilesAreCreatedAndKept0600) {
    TempDir dir;
    fs::path path = dir / "config.ini";
    write_file_atomically(path, "first", OWNER_ONLY);
    EXPECT_EQ(read_file(path), "first");
    EXPECT_EQ(mode_of(path), 0600u);

    // Widens the mode to 0644 first, so the next check proves the owner-only option overrides the
    // old file's bits rather than carrying them over.
    fs::permissions(path, fs::perms(0644));
    write_file_atomically(path, "second", OWNER_ONLY);
    EXPECT_EQ(read_file(path), "second");
    EXPECT_EQ(mode_of(path), 0600u);
    expect_only(dir.path(), "config.ini");
}

TEST(WriteFileAtomically, KeepsTheModeOfTheFileItReplaces) {
    TempDir dir;
    fs::path path = dir / "list.json";
    write_file(path, "old");
    fs::permissions(path, fs::perms(0640));
    // No options are passed here, so the 0640 set just before must be carried over to the
    // replacement.
    write_file_atomically(path, "new");
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(mode_of(path), 0640u);
}

TEST(WriteFileAtomically, FollowsALinkAndKeepsIt) {
    TempDir dir;
    write_file(dir / "real.ini", "old");
    fs::create_symlink(dir / "real.ini", dir / "config.ini");
    // Writing through the link must update real.ini and leave config.ini a symbolic link, not swap
    // it for a regular file.
    write_file_atomically(dir / "config.ini", "new", OWNER_ONLY);
    EXPECT_TRUE(fs::is_symlink(dir / "config.ini"));
    EXPECT_EQ(read_file(dir / "real.ini"), "new");
}

TEST(WriteFileAtomically, AFailedReplacementLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(dir / "config.ini");
    write_file(dir / "config.ini" / "inside", "kept");
    try {
        write_file_atomically(dir / "config.ini", "sk-secret", OWNER_ONLY);
        ADD_FAILURE() << "replaced a folder";
    } catch (const std::system_error& failure) {
        std::string message = failure.what();
        // The error text must name the target path but must never contain the bytes that were
        // being written.
        EXPECT_NE(message.find((dir / "config.ini").string()), std::string::npos) << message;
        EXPECT_EQ(message.find("sk-secret"), std::string::npos) << message;
    }
    EXPECT_EQ(read_file(dir / "config.ini" / "inside"), "kept");
    expect_only(dir.path(), "config.ini");

    // A missing parent folder makes the write fail with std::system_error.
    EXPECT_THROW(write_file_atomically(dir / "missing-folder" / "x.json", "x"), std::system_error);
}

TEST(ReadFileBytes, ReadsBytesAndFailsForAFolderOrNothing) {
    TempDir dir;
    // Six bytes with an embedded NUL, a CR LF pair and 0xff, so a text-mode read or a C-string
    // copy would show up as a mismatch.
    std::string bytes("a\0b\r\n\xff", 6);
    write_file(dir / "f", bytes);
    EXPECT_EQ(read_file_bytes(dir / "f"), bytes);
    EXPECT_THROW(read_file_bytes(dir.path()), std::system_error);
    EXPECT_THROW(read_file_bytes(dir / "missing"), std::system_error);
}

}  // namespace
}  // namespace orindel::files
