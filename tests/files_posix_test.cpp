#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "app/platform/atomic_file.h"
#include "app/platform/files.h"
#include "app/platform/former_copy.h"
#include "app/platform/temporary_files.h"
#include "support/same_text.h"
#include "support/temp_dir.h"

namespace orindel::files {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

const AtomicWriteOptions OWNER_ONLY{.owner_only = true};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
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
    write_file_atomically(path, "new");
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(mode_of(path), 0640u);
}

TEST(WriteFileAtomically, FollowsALinkAndKeepsIt) {
    TempDir dir;
    write_file(dir / "real.ini", "old");
    fs::create_symlink(dir / "real.ini", dir / "config.ini");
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
        EXPECT_NE(message.find((dir / "config.ini").string()), std::string::npos) << message;
        EXPECT_EQ(message.find("sk-secret"), std::string::npos) << message;
    }
    EXPECT_EQ(read_file(dir / "config.ini" / "inside"), "kept");
    expect_only(dir.path(), "config.ini");

    EXPECT_THROW(write_file_atomically(dir / "missing-folder" / "x.json", "x"), std::system_error);
}

// A writer killed with SIGKILL at a random moment, over and over: the target
// always holds one whole version, and no temporary file outlives the next
// save (with unnamed files, none is ever left at all).
TEST(WriteFileAtomically, AWriterKilledAtAnyMomentLeavesNoTemporaryFile) {
    const std::string former(50 * 1024 * 1024, 'o');
    const std::string next(50 * 1024 * 1024 + 1, 'n');
    std::mt19937 random(std::random_device{}());
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        const AtomicWriteOptions options{.unnamed_temporary = unnamed};
        TempDir dir;
        const fs::path target = dir / "big.txt";
        write_file(target, former);
        // How long one save takes here decides when to strike.
        auto started = std::chrono::steady_clock::now();
        write_file_atomically(target, former, options);
        auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        std::uniform_int_distribution<long long> moment(0, one_save.count() * 3 / 2);
        for (int round = 0; round < 8; ++round) {
            pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                try {
                    for (;;) {
                        write_file_atomically(target, next, options);
                        write_file_atomically(target, former, options);
                    }
                } catch (...) {
                    _exit(1);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            kill(writer, SIGKILL);
            waitpid(writer, nullptr, 0);
            std::string kept = read_file(target);
            EXPECT_TRUE(kept == former || kept == next) << "round " << round << ": " << kept.size() << " bytes";
            if (unnamed) expect_only(dir.path(), "big.txt");
        }
        write_file_atomically(target, "last", options);
        EXPECT_EQ(read_file(target), "last");
        expect_only(dir.path(), "big.txt");
    }
}

TEST(WriteFileAtomically, RemovesOnlyTheStaleTemporariesOfItsTarget) {
    TempDir dir;
    write_file(dir / "a.txt", "old");
    const std::string stale = ".a.txt.0123456789abcdef.tmp";
    const std::string at_work = ".a.txt.00000000000000ff.tmp";
    const std::string of_another = ".b.txt.0123456789abcdef.tmp";
    const std::string lookalike = ".a.txt.0123456789ABCDEF.tmp";
    for (const std::string& name : {stale, at_work, of_another, lookalike}) write_file(dir / name, "partial");
    // A writer still at work holds its lock.
    FileHandle held(::open((dir / at_work).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(static_cast<int>(held.native()), LOCK_EX), 0);
    for (bool unnamed : {true, false}) {
        write_file_atomically(dir / "a.txt", "new", {.unnamed_temporary = unnamed});
        EXPECT_EQ(read_file(dir / "a.txt"), "new");
        EXPECT_FALSE(fs::exists(dir / stale));
        for (const std::string& name : {at_work, of_another, lookalike}) EXPECT_TRUE(fs::exists(dir / name)) << name;
        write_file(dir / stale, "partial");
    }
    EXPECT_TRUE(is_own_temporary_name(stale));
    EXPECT_FALSE(is_own_temporary_name(lookalike));
    for (const char* name : {".tmp", ".a.0123456789abcdef.tmp.txt", "a.txt.0123456789abcdef.tmp",
                             "..0123456789abcdef.tmp", ".a.0123456789abcde.tmp", ".a-0123456789abcdef.tmp"})
        EXPECT_FALSE(is_own_temporary_name(name)) << name;
    // Names too long for a temporary name of their own are cut, and the cut
    // one is still recognised and cleaned.
    const std::string long_name = std::string(99, 'x') + "éé.txt";
    std::string made = fs::path(temporary_path_for((dir / long_name).string())).filename();
    EXPECT_TRUE(is_own_temporary_name(made)) << made;
    EXPECT_EQ(made.substr(0, 101), "." + std::string(99, 'x') + ".");
    write_file(dir / made, "partial");
    write_file_atomically(dir / long_name, "new", {.unnamed_temporary = false});
    EXPECT_FALSE(fs::exists(dir / made));
}

// Lowers this process's file size limit for as long as it lives; a write
// past the limit then fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        former_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &former_);
        rlimit lowered = former_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &former_);
        std::signal(SIGXFSZ, former_signal_);
    }

private:
    rlimit former_{};
    void (*former_signal_)(int) = SIG_DFL;
};

TEST(WriteFileAtomically, AFileWithSeveralNamesKeepsItsContentsWhenTheWriteFails) {
    // Each safety step of the rewrite in place on its own: the reservation
    // fails before any byte changes; without it the write fails half-way and
    // the former contents are written back.
    const std::string former(40 * 1024, 'o');
    const std::string too_long(200 * 1024, 'n');
    for (bool reserve_space : {true, false}) {
        SCOPED_TRACE(reserve_space ? "with the space reservation" : "without the space reservation");
        TempDir dir;
        write_file(dir / "one.txt", former);
        fs::create_hard_link(dir / "one.txt", dir / "two.txt");
        std::string failure;
        {
            FileSizeLimit limit(64 * 1024);
            try {
                write_file_atomically(dir / "two.txt", too_long, {.reserve_space = reserve_space});
            } catch (const std::system_error& error) {
                failure = error.what();
            }
        }
        // With the reservation the failure comes before any byte is written.
        const std::string step = reserve_space ? "cannot reserve space for" : "cannot write";
        EXPECT_TRUE(failure.starts_with(step)) << failure;
        EXPECT_TRUE(test::same_text(read_file(dir / "one.txt"), former));
        EXPECT_TRUE(test::same_text(read_file(dir / "two.txt"), former));
        EXPECT_EQ(fs::hard_link_count(dir / "one.txt"), 2u);
    }
}

// A rewrite in place cut short at each moment (the process gone, the copy of
// the former contents left): the next reader finds one whole version and no
// copy.
// Where a copy lies when no folder for copies is set: beside the name
// written, named after the file's inode.
fs::path copy_beside(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    char name[40];
    std::snprintf(name, sizeof name, ".orindel-former-%016llx", static_cast<unsigned long long>(info.st_ino));
    return file.parent_path() / name;
}

TEST(FormerCopy, WhatARewriteCutShortLeavesIsPutRightByTheNextReader) {
    const std::string former = "the former contents, longer than the new\n";
    const std::string replacement = "new contents\n";
    struct Case {
        std::string name;
        std::string on_disk;  // what the target holds when the process is gone
        std::string after;
    } cases[] = {
        {"before the rewrite began", former, former},
        {"half-way", replacement.substr(0, 5) + former.substr(5), former},
        {"written, not yet cut to length", replacement + former.substr(replacement.size()), former},
        {"done, the copy not yet removed", replacement, replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "one.txt", former);
        fs::create_hard_link(dir / "one.txt", dir / "two.txt");
        { files::FormerCopy left_behind(dir / "two.txt", former, replacement); }
        write_file(dir / "one.txt", c.on_disk);
        const fs::path copy = copy_beside(dir / "one.txt");
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_TRUE(files::is_former_copy_name(copy.filename().string()));
        // Either name finds the copy: it belongs to the file, not to a name.
        EXPECT_EQ(files::restore_interrupted_rewrite(dir / "one.txt"), c.after != c.on_disk);
        EXPECT_EQ(read_file(dir / "two.txt"), c.after);
        EXPECT_EQ(fs::hard_link_count(dir / "one.txt"), 2u);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(files::restore_interrupted_rewrite(dir / "two.txt"));
    }
    // A stray file under such a name is no copy: nothing is written from it.
    TempDir dir;
    write_file(dir / "a.txt", "mine\n");
    write_file(copy_beside(dir / "a.txt"), "someone else's file");
    EXPECT_THROW(files::restore_interrupted_rewrite(dir / "a.txt"), std::system_error);
    EXPECT_EQ(read_file(dir / "a.txt"), "mine\n");
    EXPECT_EQ(read_file(copy_beside(dir / "a.txt")), "someone else's file");
}

// With a folder for copies set, as the program sets its own: a name in
// another folder than the one written finds the copy too.
TEST(FormerCopy, ANameInAnotherFolderFindsTheCopyInTheFolderForCopies) {
    TempDir dir;
    fs::create_directories(dir / "copies");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    write_file(dir / "a/file.txt", "former\n");
    fs::create_hard_link(dir / "a/file.txt", dir / "b/file.txt");
    files::set_former_copy_fallback_folder((dir / "copies").string());
    { files::FormerCopy left_behind(dir / "a/file.txt", "former\n", "the new text\n"); }
    write_file(dir / "a/file.txt", "the new");  // torn
    EXPECT_FALSE(fs::exists(copy_beside(dir / "a/file.txt")));
    EXPECT_TRUE(files::restore_interrupted_rewrite(dir / "b/file.txt"));
    files::set_former_copy_fallback_folder("");
    EXPECT_EQ(read_file(dir / "a/file.txt"), "former\n");
    EXPECT_TRUE(fs::is_empty(dir / "copies"));
}

TEST(ReadFileBytes, ReadsBytesAndFailsForAFolderOrNothing) {
    TempDir dir;
    std::string bytes("a\0b\r\n\xff", 6);
    write_file(dir / "f", bytes);
    EXPECT_EQ(read_file_bytes(dir / "f"), bytes);
    EXPECT_THROW(read_file_bytes(dir.path()), std::system_error);
    EXPECT_THROW(read_file_bytes(dir / "missing"), std::system_error);
}

// Every probe against every kind of entry, links to each included.
TEST(KindProbes, EveryKindOfEntry) {
    TempDir dir;
    write_file(dir / "file", "12345");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("file", dir / "file-link");
    fs::create_directory_symlink("folder", dir / "folder-link");
    fs::create_symlink("nowhere", dir / "dangling");
    fs::create_symlink(std::string(300, 'x'), dir / "long-link");
    struct Case {
        std::string name;
        EntryKind kind;
        bool anything, link, folder, regular;
        std::optional<std::string> target;
    } cases[] = {
        {"file", EntryKind::RegularFile, true, false, false, true, std::nullopt},
        {"folder", EntryKind::Folder, true, false, true, false, std::nullopt},
        {"pipe", EntryKind::Other, true, false, false, false, std::nullopt},
        {"file-link", EntryKind::RegularFile, true, true, false, true, "file"},
        {"folder-link", EntryKind::Folder, true, true, true, false, "folder"},
        {"dangling", EntryKind::Missing, true, true, false, false, "nowhere"},
        {"long-link", EntryKind::Missing, true, true, false, false, std::string(300, 'x')},
        {"missing", EntryKind::Missing, false, false, false, false, std::nullopt},
        {"file/below", EntryKind::Missing, false, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (dir / c.name).string();
        EXPECT_EQ(kind_of(path), c.kind);
        EXPECT_EQ(exists_following_links(path), c.kind != EntryKind::Missing);
        EXPECT_EQ(anything_at(path), c.anything);
        EXPECT_EQ(is_link(path), c.link);
        EXPECT_EQ(is_folder(path), c.folder);
        EXPECT_EQ(is_regular_file(path), c.regular);
        EXPECT_EQ(link_target(path), c.target);
        std::optional<FileStamp> stamp = regular_file_stamp(path);
        EXPECT_EQ(stamp.has_value(), c.regular);
        if (stamp) {
            EXPECT_EQ(stamp->size, 5);
        }
    }
}

TEST(OpenForReading, GivesTheSizeAndReadsAtAnyOffset) {
    TempDir dir;
    write_file(dir / "f", "0123456789");
    OpenedFile opened = open_for_reading(dir / "f");
    EXPECT_EQ(opened.size, 10);
    char piece[4];
    EXPECT_EQ(read_at(opened.handle, piece, sizeof piece, 7), 3);
    EXPECT_EQ(std::string(piece, 3), "789");
    EXPECT_EQ(read_at(opened.handle, piece, sizeof piece, 10), 0);
    EXPECT_THROW(open_for_reading(dir / "missing"), std::system_error);
}

TEST(CreateFolders, MakeWhatIsMissingAndTellANewFolderFromAnExistingOne) {
    TempDir dir;
    create_new_folder(dir / "a/b/c");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    try {
        create_new_folder(dir / "a/b/c");
        ADD_FAILURE() << "an existing folder was taken as new";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code().value(), EEXIST);
    }
    fs::create_symlink("nowhere", dir / "a/dangling");
    EXPECT_THROW(create_new_folder(dir / "a/dangling"), std::system_error);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    create_folders(dir / "a/b/c");  // already there: fine
    create_folders(dir / "x/y");
    EXPECT_TRUE(fs::is_directory(dir / "x/y"));
    write_file(dir / "plain", "");
    EXPECT_THROW(create_folders(dir / "plain/sub"), std::system_error);
}

}  // namespace
}  // namespace orindel::files
