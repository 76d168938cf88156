#include "app/platform/former_copy.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/platform/atomic_file.h"
#include "app/platform/content_version.h"
#include "app/platform/file_identity.h"
#include "app/platform/files.h"
#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"

namespace orindel::files {

namespace {

constexpr std::string_view BESIDE_PREFIX = ".orindel-former-";

// A copy is the former bytes followed by a trailer: the size and a hash of
// the new contents, so that a rewrite that finished before the copy could
// be removed is recognised and kept; a hash of the identity of the file it
// belongs to, so that a copy left for a file deleted since is never written
// into another file that took over its inode; and a mark that tells a copy
// apart from any other file that might carry its name.
constexpr char TRAILER_MARK[8] = {'O', 'R', 'D', 'F', 'O', 'R', 'M', '2'};
constexpr size_t TRAILER_BYTES = 8 + 8 + 8 + sizeof TRAILER_MARK;

std::mutex fallback_mutex;
std::string fallback_folder;

void put_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t get_u64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return value;
}

std::uint64_t hash_of(const FileIdentity& identity) {
    std::string bytes;
    put_u64(bytes, identity.device);
    put_u64(bytes, identity.inode);
    put_u64(bytes, identity.birth);
    return fnv1a_64(bytes);
}

// Where the copy of a file lies. The names of a file with several links may
// lie in different folders, so the copy is named after the file itself, not
// after one of its names: in the program's folder where one is set (any name
// finds it there), otherwise beside the name being written.
std::string beside_path(const std::string& path, const FileIdentity& identity) {
    return join_path(parent_folder_text(path), std::string(BESIDE_PREFIX) + hex_digits(identity.inode));
}

std::string fallback_path(const FileIdentity& identity) {
    std::lock_guard lock(fallback_mutex);
    if (fallback_folder.empty()) return {};
    return join_path(fallback_folder, "former-" + hex_digits(identity.device) + "-" + hex_digits(identity.inode));
}

std::optional<std::string> existing_copy(const std::string& path, const FileIdentity& identity) {
    for (const std::string& candidate : {fallback_path(identity), beside_path(path, identity)}) {
        if (!candidate.empty() && !is_link(candidate) && is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

void remove_copy(const std::string& copy) {
    std::error_code error = remove_file(copy);
    if (error && error != std::errc::no_such_file_or_directory)
        throw_file_error(error, "cannot remove the former contents", copy);
    sync_folder(parent_folder_text(copy));
}

}  // namespace

void set_former_copy_fallback_folder(std::string folder) {
    std::lock_guard lock(fallback_mutex);
    fallback_folder = std::move(folder);
}

bool is_former_copy_name(std::string_view name) {
    return name.size() == BESIDE_PREFIX.size() + 16 && name.starts_with(BESIDE_PREFIX);
}

bool restore_from_former_copy(const FileHandle& file, const std::string& path) {
    std::optional<FileIdentity> identity = identity_of(file);
    if (!identity) throw_file_error(last_system_error(), "cannot read", path);
    std::optional<std::string> copy = existing_copy(path, *identity);
    if (!copy) return false;
    std::string saved = read_file_bytes(*copy);
    if (saved.size() < TRAILER_BYTES ||
        std::memcmp(saved.data() + saved.size() - sizeof TRAILER_MARK, TRAILER_MARK, sizeof TRAILER_MARK) != 0)
        throw_file_error(EINVAL, "not a copy of former contents, left as it is:", *copy);
    std::string_view trailer = std::string_view(saved).substr(saved.size() - TRAILER_BYTES);
    std::string_view former = std::string_view(saved).substr(0, saved.size() - TRAILER_BYTES);
    const std::uint64_t new_size = get_u64(trailer.substr(0, 8));
    const std::uint64_t new_hash = get_u64(trailer.substr(8, 8));
    const std::uint64_t owner = get_u64(trailer.substr(16, 8));
    if (owner != hash_of(*identity)) {
        // Left for a file that is gone; this one took over its inode.
        remove_copy(*copy);
        return false;
    }

    std::string current;
    if (std::error_code error = read_all(file, current)) throw_file_error(error, "cannot read", path);
    bool whole = current == former || (current.size() == new_size && fnv1a_64(current) == new_hash);
    if (!whole) {
        if (std::error_code error = replace_contents(file, former))
            throw_file_error(error, "cannot restore the former contents of", path);
    }
    remove_copy(*copy);
    return !whole;
}

bool restore_interrupted_rewrite(const std::string& path) {
    std::optional<FileIdentity> identity = identity_of(path);
    if (!identity || !existing_copy(path, *identity)) return false;
    FileHandle file;
    try {
        file = open_for_update(path);
    } catch (const std::system_error& failure) {
        throw_file_error(failure.code(), "cannot restore the former contents of", path);
    }
    // Waits for a rewrite still under way: only a copy nobody works on is a trace.
    std::error_code error;
    if (lock_exclusively(file, true, error) != LockResult::Taken) throw_file_error(error, "cannot lock", path);
    return restore_from_former_copy(file, path);
}

FormerCopy::FormerCopy(const std::string& path, std::string_view former, std::string_view replacement) {
    std::optional<FileIdentity> identity = identity_of(path);
    if (!identity) throw_file_error(last_system_error(), "cannot open", path);
    std::string saved;
    saved.reserve(former.size() + TRAILER_BYTES);
    saved.append(former);
    put_u64(saved, replacement.size());
    put_u64(saved, fnv1a_64(replacement));
    put_u64(saved, hash_of(*identity));
    saved.append(TRAILER_MARK, sizeof TRAILER_MARK);
    const AtomicWriteOptions private_file{.owner_only = true};
    std::string fallback = fallback_path(*identity);
    if (!fallback.empty()) {
        write_file_atomically(fallback, saved, private_file);
        copy_ = fallback;
        return;
    }
    write_file_atomically(beside_path(path, *identity), saved, private_file);
    copy_ = beside_path(path, *identity);
}

void FormerCopy::done() {
    if (!copy_.empty()) remove_copy(copy_);
    copy_.clear();
}

}  // namespace orindel::files
