// The file layer on Windows itself (run under Wine): the atomic writer's
// replacement, sharing and hard links, owner-only DACLs, the refusal of
// rename_no_replace, drive-letter paths and the system's error texts. Wine
// makes no symbolic links or junctions, so the link cases are tested on
// POSIX only (files_posix_test.cpp).
#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "app/platform/atomic_file.h"
#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/folder_listing.h"
#include "app/platform/former_copy.h"
#include "app/platform/path_text.h"
#include "app/platform/temporary_files.h"
#include "app/platform/utf16.h"
#include "support/temp_dir.h"

namespace orindel::files {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds the text form of a path inside the test folder; the tests hand these strings to the file
// layer, which takes text paths.
std::string in(const TempDir& dir, std::string_view name) { return path_text(dir / name); }

// Converts the UTF-8 path text to UTF-16 for the wide Win32 calls below.
std::wstring wide(const std::string& path) { return text::wide_from_utf8(path); }

// Both helpers convert through path_from_text, the same conversion the code under test uses for
// text paths.
void write(const std::string& path, std::string_view bytes) { test::write_file(path_from_text(path), bytes); }
std::string read(const std::string& path) { return test::read_file(path_from_text(path)); }

// Sorts the names so that comparisons with expected vectors do not depend on the order the folder
// is listed in.
std::vector<std::string> names_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(path_text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A handle of another program on `path`, shared as `share` says.
class HeldOpen {
public:
    // Opens with GENERIC_READ and the given share mode. Leaving out FILE_SHARE_DELETE blocks any
    // rename or delete of the file while the handle lives. A failed open leaves
    // INVALID_HANDLE_VALUE, which is_open reports and the destructor skips.
    HeldOpen(const std::string& path, DWORD share)
        : handle_(::CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// FILE_FLAG_BACKUP_SEMANTICS lets this open also succeed on folders, and full sharing keeps the
// probe from getting in the way of other handles. If the query fails, info stays zeroed and 0 is
// returned.
DWORD link_count(const std::string& path) {
    HANDLE handle = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(::GetFileInformationByHandle(handle, &info)) << path;
    ::CloseHandle(handle);
    return info.nNumberOfLinks;
}

// The first GetTokenInformation call only reports the buffer size needed; the second call fills a
// buffer of exactly that size with the TOKEN_USER.
std::string current_user_sid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<unsigned char> user(needed);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), needed, &needed));
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text));
    std::string sid = text::utf8_from_wide(text);
    ::LocalFree(text);
    return sid;
}

// The DACL of the file, read back through its handle: whether it is
// protected from inheritance, and each entry as "type:sid:mask".
struct Dacl {
    bool is_protected = false;
    std::vector<std::string> entries;
};

// Opens with READ_CONTROL only and reads the DACL through the handle. Entries that are not
// access-allowed keep just their type and a trailing colon. The ACL points into the descriptor
// returned by GetSecurityInfo, so the descriptor is freed only after the loop is done with it.
Dacl dacl_of(const std::string& path) {
    HANDLE handle = ::CreateFileW(wide(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = ::GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                     nullptr, &descriptor);
    ::CloseHandle(handle);
    EXPECT_EQ(result, DWORD{ERROR_SUCCESS});
    Dacl dacl;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // SE_DACL_PROTECTED set means the file takes no entries inherited from its folder.
    if (descriptor && ::GetSecurityDescriptorControl(descriptor, &control, &revision))
        dacl.is_protected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(acl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        std::string entry = std::to_string(header->AceType) + ":";
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            wchar_t* sid = nullptr;
            if (::ConvertSidToStringSidW(&allowed->SidStart, &sid)) {
                entry += text::utf8_from_wide(sid);
                ::LocalFree(sid);
            }
            entry += ":" + std::to_string(allowed->Mask);
        }
        dacl.entries.push_back(entry);
    }
    if (descriptor) ::LocalFree(descriptor);
    return dacl;
}

// Owner-only means a protected DACL with exactly one access-allowed entry (type 0) that grants
// FILE_ALL_ACCESS to the current user. Any inherited or extra entry makes the vector comparison
// fail.
void expect_owner_only(const std::string& path) {
    Dacl dacl = dacl_of(path);
    EXPECT_TRUE(dacl.is_protected) << path;
    EXPECT_EQ(dacl.entries,
              std::vector<std::string>{"0:" + current_user_sid() + ":" + std::to_string(FILE_ALL_ACCESS)})
        << path;
}

TEST(WindowsFiles, TheTestFolderIsADriveLetterPathWithBackslashes) {
    TempDir dir;
    // Requires a drive letter, a colon and a backslash, so the other tests run on native Windows
    // paths rather than forward-slash ones.
    EXPECT_TRUE(std::regex_match(path_text(dir.path()), std::regex(R"([A-Za-z]:\\.+)"))) << path_text(dir.path());
}

TEST(WindowsAtomicFile, ASaveReplacesTheContentsAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const std::string path = in(dir, "list.json");
    write_file_atomically(path, "first");
    EXPECT_EQ(read(path), "first");
    write_file_atomically(path, "second, longer than the first");
    EXPECT_EQ(read(path), "second, longer than the first");
    // Written in pieces past the writer's buffer.
    const std::string big(3 * 1024 * 1024 + 5, 'b');
    {
        AtomicFile file(path);
        // Pieces of 716800 bytes give four full writes and a fifth of 278533 bytes; substr clamps
        // that last piece to what remains.
        for (size_t at = 0; at < big.size(); at += 700 * 1024) file.write(std::string_view(big).substr(at, 700 * 1024));
        file.commit();
    }
    EXPECT_EQ(read(path), big);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"list.json"});

    // A writer that goes away uncommitted leaves the target and nothing else.
    {
        AtomicFile abandoned(path);
        abandoned.write("never");
    }
    EXPECT_EQ(read(path), big);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"list.json"});
}

TEST(WindowsAtomicFile, ASaveOntoAFileHeldWithoutSharingItsRemovalFailsAndKeepsTheOldContents) {
    TempDir dir;
    const std::string path = in(dir, "held.txt");
    write(path, "old contents");
    {
        // Shares reading and writing but not deletion, which is what makes the replacement fail.
        HeldOpen other(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(other.is_open());
        try {
            write_file_atomically(path, "new contents");
            ADD_FAILURE() << "replaced a file held open without FILE_SHARE_DELETE";
        } catch (const std::system_error& failure) {
            std::string message = failure.what();
            // The message must be the fixed prefix with the quoted path, followed by a non-empty
            // reason from the system.
            EXPECT_TRUE(message.starts_with("cannot replace '" + path + "': ")) << message;
            EXPECT_GT(message.size(), ("cannot replace '" + path + "': ").size()) << "no reason given";
        }
        EXPECT_EQ(read(path), "old contents");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"held.txt"});
    }
    // A reader that shares everything stands in nobody's way.
    HeldOpen sharing(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(sharing.is_open());
    // With FILE_SHARE_DELETE granted, the replacement succeeds while the other handle is still
    // open.
    write_file_atomically(path, "new contents");
    EXPECT_EQ(read(path), "new contents");
}

TEST(WindowsAtomicFile, AHardLinkedFileKeepsItsLinksAfterASave) {
    TempDir dir;
    const std::string one = in(dir, "one.txt");
    const std::string two = in(dir, "two.txt");
    write(one, "the former contents\r\n");
    // CreateHardLinkW takes the new name first and the existing file second, so two.txt becomes a
    // second name for one.txt's file.
    ASSERT_TRUE(::CreateHardLinkW(wide(two).c_str(), wide(one).c_str(), nullptr));
    ASSERT_EQ(link_count(one), 2u);
    // Saving through the second name must write into the shared file, so one.txt sees the new
    // contents and the link count stays 2 instead of the names being split apart.
    write_file_atomically(two, "new\r\n");
    EXPECT_EQ(read(one), "new\r\n");
    EXPECT_EQ(read(two), "new\r\n");
    EXPECT_EQ(link_count(one), 2u);
    // The copy of the former contents is gone once the rewrite is done.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"one.txt", "two.txt"}));
    // Nothing is left for restore_interrupted_rewrite to bring back, so it reports false.
    EXPECT_FALSE(restore_interrupted_rewrite(one));
}

TEST(WindowsAtomicFile, OwnerOnlyFilesGetAProtectedDaclForTheCurrentUserAlone) {
    TempDir dir;
    const std::string path = in(dir, "config.ini");
    write_file_atomically(path, "[AI]\r\n", {.owner_only = true});
    EXPECT_EQ(read(path), "[AI]\r\n");
    expect_owner_only(path);
    // An existing file made by someone else's rules becomes owner-only too.
    const std::string existing = in(dir, "settings.ini");
    write(existing, "old");
    // The plain write leaves an unprotected DACL, so the check after the next save shows that the
    // owner-only option changed it.
    ASSERT_FALSE(dacl_of(existing).is_protected);
    write_file_atomically(existing, "new", {.owner_only = true});
    EXPECT_EQ(read(existing), "new");
    expect_owner_only(existing);
    // A plain save keeps the owner-only file's DACL (ReplaceFileW keeps it).
    write_file_atomically(path, "[AI]\r\nprovider = x\r\n");
    expect_owner_only(path);
}

TEST(WindowsErrorLog, TheLogIsOwnerOnlyWithCrLfLineEnds) {
    TempDir dir;
    ErrorLog log;
    log.attach(dir / "error.log");
    // A message with an embedded newline is written as two lines, each ended with CR LF; only the
    // first carries the time stamp and level.
    log.error("first\nsecond");
    log.error("third");
    const std::string content = read(in(dir, "error.log"));
    EXPECT_TRUE(std::regex_match(content, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] first\r\nsecond\r\n)"
                                                     R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] third\r\n)")))
        << content;
    expect_owner_only(in(dir, "error.log"));
}

TEST(WindowsFiles, RenameNoReplaceRefusesAnExistingTarget) {
    TempDir dir;
    write(in(dir, "a.txt"), "a");
    write(in(dir, "b.txt"), "b");
    create_new_folder(in(dir, "folder"));
    for (const char* target : {"b.txt", "folder"}) {
        try {
            // Both an existing file and an existing folder must be refused, with the portable
            // file_exists condition as the error code.
            rename_no_replace(in(dir, "a.txt"), in(dir, target));
            ADD_FAILURE() << "replaced " << target;
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code(), std::errc::file_exists) << failure.what();
        }
    }
    EXPECT_EQ(read(in(dir, "a.txt")), "a");
    EXPECT_EQ(read(in(dir, "b.txt")), "b");
    // Renaming to a free name moves the file, so nothing is left at a.txt.
    rename_no_replace(in(dir, "a.txt"), in(dir, "c.txt"));
    EXPECT_EQ(read(in(dir, "c.txt")), "a");
    EXPECT_FALSE(anything_at(in(dir, "a.txt")));
    rename_no_replace(in(dir, "folder"), in(dir, "moved"));
    EXPECT_TRUE(is_folder(in(dir, "moved")));

    // copy_file_no_replace reports an existing target by returning false rather than throwing, and
    // b.txt keeps its contents.
    EXPECT_FALSE(copy_file_no_replace(in(dir, "c.txt"), in(dir, "b.txt")));
    EXPECT_TRUE(copy_file_no_replace(in(dir, "c.txt"), in(dir, "d.txt")));
    EXPECT_EQ(read(in(dir, "d.txt")), "a");
}

TEST(WindowsFiles, FailuresNameThePathAndTheSystemsReasonWithGenericConditions) {
    TempDir dir;
    const std::string missing = in(dir, "missing.txt");
    try {
        read_file_bytes(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const std::system_error& failure) {
        // The system's error is mapped to the portable condition, so callers can compare it with
        // std::errc.
        EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
        std::string message = failure.what();
        EXPECT_TRUE(message.starts_with("cannot open '" + missing + "': ")) << message;
        // The reason taken from the system must not keep a trailing line break.
        EXPECT_FALSE(message.ends_with("\n")) << message;
    }
    // Mixed separators are accepted and the missing parents are made, so a\b/c and a\b\c name the
    // same folder.
    create_new_folder(in(dir, "a\\b/c"));
    EXPECT_TRUE(is_folder(in(dir, "a\\b\\c")));
    try {
        create_new_folder(in(dir, "a\\b\\c"));
        ADD_FAILURE() << "an existing folder was taken as new";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::file_exists) << failure.what();
    }
    write(in(dir, "plain"), "");
    // create_empty_file refuses a name that already exists, even when it is an empty file.
    EXPECT_THROW(create_empty_file(in(dir, "plain")), std::system_error);
    EXPECT_THROW(write_file_atomically(in(dir, "missing-folder\\x.json"), "x"), std::system_error);
    try {
        // in(dir, "a") is the folder created above, so the save must fail with is_a_directory.
        write_file_atomically(in(dir, "a"), "x");
        ADD_FAILURE() << "replaced a folder";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::is_a_directory);
    }
}

TEST(WindowsFiles, ProbesStampsAndReads) {
    TempDir dir;
    write(in(dir, "file"), "0123456789");
    create_new_folder(in(dir, "folder"));
    EXPECT_EQ(kind_of(in(dir, "file")), EntryKind::RegularFile);
    EXPECT_EQ(kind_of(in(dir, "folder")), EntryKind::Folder);
    EXPECT_EQ(kind_of(in(dir, "missing")), EntryKind::Missing);
    EXPECT_TRUE(is_regular_file(in(dir, "file")));
    EXPECT_FALSE(is_link(in(dir, "file")));
    EXPECT_EQ(link_target(in(dir, "file")), std::nullopt);
    std::optional<FileStamp> stamp = regular_file_stamp(in(dir, "file"));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 10);
    // The stamp is in nanoseconds; a stamp left at zero or counted in seconds falls below this
    // bound.
    EXPECT_GT(stamp->modified_ns, std::int64_t{1'500'000'000} * 1'000'000'000);
    EXPECT_FALSE(regular_file_stamp(in(dir, "folder")));

    OpenedFile opened = open_for_reading(in(dir, "file"));
    EXPECT_EQ(opened.size, 10);
    char piece[4];
    // Asking for 4 bytes at offset 7 of a 10-byte file returns the 3 bytes that remain; at offset
    // 10 the read returns 0.
    EXPECT_EQ(read_at(opened.handle, piece, sizeof piece, 7), 3);
    EXPECT_EQ(std::string(piece, 3), "789");
    EXPECT_EQ(read_at(opened.handle, piece, sizeof piece, 10), 0);
    EXPECT_THROW(open_for_reading(in(dir, "folder")), std::system_error);

    // The read-only mark is what the save's refusal goes by; a missing file
    // is left for the write to report.
    EXPECT_FALSE(is_read_only(in(dir, "file")));
    // Sets the read-only mark directly, then clears it again so the folder can be removed after
    // the test.
    ASSERT_TRUE(::SetFileAttributesW(wide(in(dir, "file")).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(is_read_only(in(dir, "file")));
    ASSERT_TRUE(::SetFileAttributesW(wide(in(dir, "file")).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(is_read_only(in(dir, "missing")));
}

TEST(WindowsFiles, RemoveEntryTakesAFolderWithReadOnlyFilesInIt) {
    TempDir dir;
    write(in(dir, "tree\\sub\\a.txt"), "a");
    write(in(dir, "tree\\b.txt"), "b");
    // Marks a nested file read-only, which would block a plain delete; remove_entry must still
    // take the whole tree.
    ASSERT_TRUE(::SetFileAttributesW(wide(in(dir, "tree\\sub\\a.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<std::string> listed;
    // Only the direct children of tree are listed, and folders get a trailing slash here so they
    // can be told apart from files.
    EXPECT_FALSE(list_folder(in(dir, "tree"), FolderLink::Refuse, [&](const ListedEntry& entry) {
        listed.push_back(std::string(entry.name) + (entry.kind == ListedKind::Folder ? "/" : ""));
    }));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"b.txt", "sub/"}));
    remove_entry(in(dir, "tree"));
    EXPECT_FALSE(anything_at(in(dir, "tree")));
    // Removing a path that no longer exists throws instead of passing silently.
    EXPECT_THROW(remove_entry(in(dir, "tree")), std::system_error);
}

TEST(WindowsTemporaryFiles, StaleTemporariesGoAndLockedOnesStay) {
    TempDir dir;
    write(in(dir, "a.txt"), "old");
    // Both names have the shape of the writer's temporaries for a.txt; they differ only in whether
    // a live handle holds a lock.
    const std::string stale = in(dir, ".a.txt.0123456789abcdef.tmp");
    const std::string at_work = in(dir, ".a.txt.00000000000000ff.tmp");
    write(stale, "partial");
    write(at_work, "partial");
    HANDLE handle = ::CreateFileW(wide(at_work).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    // Holding an exclusive lock on at_work marks it as in use by a writer that is still running.
    FileHandle held(reinterpret_cast<FileHandle::Native>(handle));
    std::error_code error;
    ASSERT_EQ(lock_exclusively(held, false, error), LockResult::Taken) << error.message();
    // Saving a.txt clears its stale temporaries: the unlocked one is removed and the locked one is
    // left in place.
    write_file_atomically(in(dir, "a.txt"), "new");
    EXPECT_EQ(read(in(dir, "a.txt")), "new");
    EXPECT_FALSE(anything_at(stale));
    EXPECT_TRUE(anything_at(at_work));
    // The lock never stops a reader of the contents.
    EXPECT_EQ(read(at_work), "partial");
}

}  // namespace
}  // namespace orindel::files
