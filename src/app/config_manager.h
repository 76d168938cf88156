#pragma once
// The settings store: config.ini in the program's folder, read once at start
// into an in-memory INI document (the cache), served from memory and written
// back whole on every change.
//
// Contract:
// - One lock guards the cache. get() holds it while it reads; set() holds it
//   from the change of the cache until the file is written, so a reader never
//   sees a half-made change and two writes never overlap.
// - The file is replaced in one step and kept readable by its owner only
//   (files::write_file_atomically with mode 0600).
// - Sections and keys the program does not know stay in the cache and are
//   written back with every save.
// - No failure message holds a value: the file holds API keys.
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/ini.h"

namespace orindel {

// config.ini exists but cannot be parsed. The message names the file, the
// line and the reason.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A permission switch of section GENERAL: on exactly when the stored text is
// "True"; `when_absent` when the key (or the section) is absent.
struct Switch {
    std::string_view key;
    bool when_absent;
};
inline constexpr Switch ALLOW_RUN_TERMINAL{"ALLOW_RUN_TERMINAL", true};
inline constexpr Switch ALLOW_OPEN_BROWSER{"ALLOW_OPEN_BROWSER", true};
inline constexpr Switch ALLOW_DOCKER_INTEGRATION{"ALLOW_DOCKER_INTEGRATION", false};

class ConfigManager {
public:
    // Fills the cache from `config_file` and makes it the file that saves
    // write. A missing file gives the empty sections AI, GEMINI, OPENAI and
    // GENERAL (nothing is written); a file that cannot be opened or read gives
    // an empty cache. Throws SettingsFileError when the file cannot be parsed.
    void load_config(const std::string& config_file);

    // Writes the whole cache to the file. Throws std::system_error.
    void save_config();

    // The value after per-cent substitution, or `fallback` when the section or
    // the key is absent. Throws ini::ValueError for a value that cannot be read.
    std::string get(std::string_view section, std::string_view key,
                    std::string_view fallback = "") const;

    // Stores `value` under `key` (in lower case; a new key goes to the end of
    // its section, a new section to the end of the document) and saves. A
    // value with a bare "%" is refused with std::invalid_argument before it
    // is stored; the section added for it stays. A failed save throws
    // std::system_error and the value stays in the cache.
    void set(std::string_view section, std::string_view key, std::string value);

    std::string get_api_provider() const;    // AI / PROVIDER, "gemini"
    std::string get_api_key() const;         // GEMINI / API_KEY, empty
    std::string get_openai_api_key() const;  // OPENAI / API_KEY, empty
    bool switch_on(const Switch& which) const;

private:
    void save_locked();

    mutable std::mutex mutex_;
    std::string file_;
    ini::Document cache_;
};

// The one store of the program, loaded during start-up.
extern ConfigManager config_manager;

}  // namespace orindel
