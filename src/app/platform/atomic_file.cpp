#include "app/platform/atomic_file.h"

#include "app/platform/files.h"
#include "app/platform/former_copy.h"

namespace orindel::files {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;

}  // namespace

void rewrite_in_place(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    FileHandle file = open_for_update(path, options.owner_only);
    // One rewrite of a file at a time, and none while a reader restores it.
    std::error_code lock_error;
    if (lock_exclusively(file, true, lock_error) != LockResult::Taken) throw_file_error(lock_error, "cannot lock", path);
    restore_from_former_copy(file, path);
    std::string former;
    if (std::error_code error = read_all(file, former)) throw_file_error(error, "cannot read", path);
    // Kept on disk until the rewrite is done, so a process killed half-way
    // leaves the file to be put back, never torn.
    FormerCopy copy(path, former, bytes);

    // On a failure the former contents go back at once; only when even that
    // fails does the copy stay, for the next load or save to put back.
    auto fail = [&](const std::error_code& error, const char* what) {
        if (!replace_contents(file, former)) copy.done();
        throw_file_error(error, what, path);
    };
    // Reserving the space first turns a full disk into a failure before any
    // byte of the file has changed. File systems without reservation go on.
    if (options.reserve_space && bytes.size() > former.size()) {
        if (std::error_code error = reserve_space(file, static_cast<std::int64_t>(bytes.size())))
            fail(error, "cannot reserve space for");
    }
    if (std::error_code error = replace_contents(file, bytes)) fail(error, "cannot write");
    copy.done();
    if (options.owner_only) {
        if (std::error_code error = make_owner_only(file)) throw_file_error(error, "cannot set the mode of", path);
    }
    if (std::error_code error = file.close()) throw_file_error(error, "cannot write", path);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(std::string_view bytes) {
    if (in_place_ || pending_.size() + bytes.size() <= WRITE_CHUNK) {
        pending_.append(bytes);
        return;
    }
    flush();
    if (bytes.size() < WRITE_CHUNK) pending_.append(bytes);
    else write_out(bytes);
}

void AtomicFile::flush() {
    write_out(pending_);
    pending_.clear();
}

void AtomicFile::write_out(std::string_view bytes) {
    if (std::error_code error = write_all(file_, bytes, written_)) give_up(error, "cannot write");
    written_ += static_cast<std::int64_t>(bytes.size());
}

void AtomicFile::give_up(const std::error_code& error, std::string_view action) {
    discard();
    throw_file_error(error, action, path_);
}

void AtomicFile::commit() {
    if (in_place_) return rewrite_in_place(path_, pending_, options_);
    if (!file_.is_open()) give_up(std::make_error_code(std::errc::bad_file_descriptor), "cannot write");
    flush();
    replace_target();
}

void write_file_atomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    AtomicFile file(path, options);
    file.write(bytes);
    file.commit();
}

}  // namespace orindel::files
