/*
 * Names a temporary file next to its target as ".<kept name>.<16 hex digits>.tmp", and recognises
 * such names again, either as any temporary name or as one belonging to a given target. The kept
 * name is the target's name cut to at most 100 bytes, so the generator and the matcher must apply
 * the same cut.
 */
#include "app/platform/temporary_files.h"

#include <cstdio>
#include <random>

#include "app/platform/path_text.h"

namespace orindel::files {

namespace {

constexpr size_t KEPT_NAME_BYTES = 100;
constexpr std::string_view SUFFIX = ".tmp";
constexpr size_t RANDOM_DIGITS = 16;

// The target's name as it appears in its temporary names, short enough for
// any file-system name limit.
std::string_view kept_name(std::string_view name) {
    if (name.size() <= KEPT_NAME_BYTES) return name;
    size_t cut = KEPT_NAME_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

bool is_lower_hex(std::string_view digits) {
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Whether `name` is a temporary name; if so `kept` is the target's kept name
// inside it.
bool split_temporary_name(std::string_view name, std::string_view& kept) {
    constexpr size_t TAIL = 1 + RANDOM_DIGITS + SUFFIX.size();  // ".0123456789abcdef.tmp"
    // The shortest valid name holds the leading dot, one byte of kept name and the 21-byte tail,
    // which is 23 bytes.
    if (name.size() < 1 + 1 + TAIL || name[0] != '.' || !name.ends_with(SUFFIX)) return false;
    std::string_view tail = name.substr(name.size() - TAIL);
    if (tail[0] != '.' || !is_lower_hex(tail.substr(1, RANDOM_DIGITS))) return false;
    kept = name.substr(1, name.size() - 1 - TAIL);
    return true;
}

}  // namespace

std::string temporary_path_for(const std::string& target) {
    // A 64-bit draw printed zero-padded always gives exactly the 16 lowercase digits that
    // split_temporary_name checks for.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[RANDOM_DIGITS + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    std::string name = ".";
    name.append(kept_name(last_name_text(target))).append(".").append(digits).append(SUFFIX);
    return join_path(parent_folder_text(target), name);
}

bool is_own_temporary_name(std::string_view name) {
    std::string_view kept;
    return split_temporary_name(name, kept);
}

bool is_temporary_name_of(std::string_view name, const std::string& target) {
    std::string_view kept;
    const std::string target_name = last_name_text(target);
    return split_temporary_name(name, kept) && kept == kept_name(target_name);
}

}  // namespace orindel::files
