/*
 * Wraps files::AtomicFile so that each of its steps reports a std::system_error as OsError,
 * carrying the errno number and the target path. Callers construct the file, call write any number
 * of times and then call commit.
 */
#include "app/platform/replace_file.h"

#include <system_error>

#include "app/platform/os_error.h"
#include "app/platform/system_error_code.h"

namespace orindel {

namespace {

// Runs a step of the writer, turning its failure into OsError on the target.
template <typename Step>
void reported_as_os_error(const std::string& path, Step&& step) {
    try {
        step();
    } catch (const std::system_error& failure) {
        throw OsError(error_number_of(failure.code()), path);
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
    // The AtomicFile is built inside the wrapper, so a failure to open is also reported on the
    // target path.
    reported_as_os_error(path_, [&] { file_.emplace(path_); });
}

void FileReplacement::write(std::string_view bytes) {
    reported_as_os_error(path_, [&] { file_->write(bytes); });
}

void FileReplacement::commit() {
    reported_as_os_error(path_, [&] { file_->commit(); });
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    FileReplacement file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace orindel
