#pragma once
// One JSON file that the program owns (the container registry): read, and
// read-changed-written, under a lock of its own, so that two changes at the
// same moment never lose one another and no reader sees a half-made change.
//
// Contract:
// - The file is written in the layout of json_file.h and replaced in one step
//   (write_json_file), so a failed write leaves the former file whole.
// - A file that is missing, cannot be read or is not valid JSON reads as
//   nothing. Such a file is never destroyed: before the first write replaces
//   it, the entry is renamed aside to "{name}.{YYYYMMDD-HHMMSS}.bak" (with
//   "-2", "-3" ... when that name is taken) and one ERROR line in the log says
//   where it went. When it cannot be moved aside, the write fails and the file
//   stays as it was.
// - Failures to write are thrown (std::system_error naming the path).
#include <string>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace orindel {

class JsonFileStore {
public:
    explicit JsonFileStore(std::string path) : path_(std::move(path)) {}
    JsonFileStore(const JsonFileStore&) = delete;
    JsonFileStore& operator=(const JsonFileStore&) = delete;

    const std::string& path() const { return path_; }

    // The value the file holds, or nothing (see above).
    std::optional<nlohmann::ordered_json> read();

    // Replaces the file with `value`.
    void write(const nlohmann::ordered_json& value);

    // Reads the file and hands its value (nothing as for read()) to
    // `change`, which returns the value to write; the lock is held from the
    // read to the end of the write. When `change` throws, nothing is written
    // and the failure passes on. Returns what the write put in the file.
    template <typename Change>
    nlohmann::ordered_json update(Change&& change) {
        std::lock_guard lock(mutex_);
        Snapshot current = read_locked();
        nlohmann::ordered_json next = std::forward<Change>(change)(std::as_const(current.value));
        write_locked(current, next);
        return next;
    }

private:
    struct Snapshot {
        std::optional<nlohmann::ordered_json> value;
        bool unusable = false;  // something is there but it gave no value
    };

    Snapshot read_locked() const;
    void write_locked(const Snapshot& current, const nlohmann::ordered_json& value);
    void keep_aside() const;

    std::mutex mutex_;
    const std::string path_;
};

}  // namespace orindel
