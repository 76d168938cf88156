/*
 * Keeps one process-wide settings cache behind a mutex: load_config reads and parses the INI file
 * into it, get reads from it with a fallback, and set changes it and writes the whole file back.
 * load_config must run first, since saving writes to the path it records. Both save paths hold the
 * mutex, so save_locked runs only while it is held.
 */
#include "app/config_manager.h"

#include <system_error>

#include "app/platform/atomic_file.h"
#include "app/platform/files.h"
#include "app/platform/text.h"

namespace orindel {

ConfigManager config_manager;

void ConfigManager::load_config(const std::string& config_file) {
    std::lock_guard lock(mutex_);
    file_ = config_file;
    cache_ = ini::Document();
    // A missing file leaves the cache with these four empty sections, so a later save writes them
    // out.
    if (!files::exists_following_links(config_file)) {
        for (std::string_view name : {"AI", "GEMINI", "OPENAI", "GENERAL"}) cache_.section(name);
        return;
    }
    std::string bytes;
    try {
        bytes = files::read_file_bytes(config_file);
    } catch (const std::system_error&) {
        // The path is still recorded, so a later set writes a new file there.
        return;  // passed over: every read gives its default
    }
    try {
        cache_ = ini::parse_ini(bytes);
    } catch (const ini::ParseError& failure) {
        // The cache stays the empty document assigned above, so reads give their defaults if the
        // caller goes on.
        throw SettingsFileError("the settings file " + config_file +
                                " cannot be parsed: line " + std::to_string(failure.line()) + ": " +
                                failure.reason());
    }
}

void ConfigManager::save_config() {
    std::lock_guard lock(mutex_);
    save_locked();
}

void ConfigManager::save_locked() {
    files::write_file_atomically(file_, text::to_native_line_ends(ini::write_ini(cache_)),
                                 {.owner_only = true});
}

std::string ConfigManager::get(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    std::optional<std::string> value = ini::value_of(cache_, section, key);
    return value ? std::move(*value) : std::string(fallback);
}

void ConfigManager::set(std::string_view section, std::string_view key, std::string value) {
    std::lock_guard lock(mutex_);
    ini::Section& target = cache_.section(section);
    // The check runs before put, so a rejected value is neither stored nor saved.
    if (ini::has_bare_percent(value))
        throw std::invalid_argument("the value for " + ini::key_form(key) + " in section [" +
                                    std::string(section) +
                                    "] holds a \"%\" that is neither part of \"%%\" nor of a "
                                    "reference \"%(name)s\"; it was not stored");
    target.put(ini::key_form(key), std::move(value));
    // Each set rewrites the whole file atomically, readable by the owner only.
    save_locked();
}

std::string ConfigManager::get_api_provider() const { return get("AI", "PROVIDER", "gemini"); }

std::string ConfigManager::get_api_key() const { return get("GEMINI", "API_KEY"); }

std::string ConfigManager::get_openai_api_key() const { return get("OPENAI", "API_KEY"); }

bool ConfigManager::switch_on(const Switch& which) const {
    // Only the exact text "True" turns a switch on: "true" or "1" reads as off.
    return get("GENERAL", which.key, which.when_absent ? "True" : "False") == "True";
}

}  // namespace orindel
