#include "app/json_store.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/json_file.h"
#include "app/platform/local_time.h"

namespace orindel {

std::optional<nlohmann::ordered_json> JsonFileStore::read() {
    std::lock_guard lock(mutex_);
    return read_locked().value;
}

void JsonFileStore::write(const nlohmann::ordered_json& value) {
    std::lock_guard lock(mutex_);
    write_locked(read_locked(), value);
}

JsonFileStore::Snapshot JsonFileStore::read_locked() const {
    // A link that leads nowhere is still something there.
    if (!files::anything_at(path_)) return {};
    try {
        return {read_json_file(path_), false};
    } catch (const std::exception&) {
        return {std::nullopt, true};
    }
}

void JsonFileStore::write_locked(const Snapshot& current, const nlohmann::ordered_json& value) {
    if (current.unusable) keep_aside();
    write_json_file(path_, value);
}

// Only files and links are moved: anything else at the path (a folder) is
// not the program's to move, and the write that follows refuses it.
void JsonFileStore::keep_aside() const {
    if (!files::is_link(path_) && !files::is_regular_file(path_)) return;

    const std::string stem = path_ + "." + local_time_for_file_name(std::time(nullptr));
    for (int attempt = 1;; ++attempt) {
        std::string aside = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".bak";
        try {
            files::rename_no_replace(path_, aside);
            error_log().error("読み込めないファイルを置き換える前に退避しました: " + path_ + " -> " + aside);
            return;
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::file_exists || attempt >= 1000) throw;
        }
    }
}

}  // namespace orindel
