// Per-cent substitution of INI values: "%%" is "%", "%(name)s" is the value
// of key name in the same section or in [DEFAULT]. A referenced value that
// holds "%" is substituted in turn; the nesting stops at MAX_DEPTH levels, so
// a key that refers to itself fails instead of recursing without end.
#include "app/ini.h"

namespace orindel::ini {

namespace {

constexpr int MAX_DEPTH = 10;

// Length of the reference "%(name)s" at the start of `text`, or 0.
std::size_t reference_length(std::string_view text) {
    if (!text.starts_with("%(")) return 0;
    std::size_t close = text.find(')', 2);
    if (close == std::string_view::npos || close == 2) return 0;
    if (close + 1 >= text.size() || text[close + 1] != 's') return 0;
    return close + 2;
}

class Substitution {
public:
    Substitution(const Document& document, std::string_view section, std::string_view key)
        : document_(document), section_(section), key_(key_form(key)) {}

    void expand(std::string_view rest, int depth) {
        if (depth > MAX_DEPTH)
            fail("nests references more than " + std::to_string(MAX_DEPTH) + " levels deep");
        while (!rest.empty()) {
            std::size_t percent = rest.find('%');
            out += rest.substr(0, percent);
            if (percent == std::string_view::npos) return;
            rest.remove_prefix(percent);
            if (rest.starts_with("%%")) {
                out += '%';
                rest.remove_prefix(2);
            } else if (std::size_t length = reference_length(rest)) {
                std::string_view name = rest.substr(2, length - 4);
                rest.remove_prefix(length);
                std::optional<std::string> value = document_.raw_value(section_, name);
                if (!value) fail("refers to a key that the section does not hold");
                if (value->find('%') == std::string::npos) {
                    out += *value;
                } else {
                    expand(*value, depth + 1);
                }
            } else {
                fail("holds a \"%\" that is neither part of \"%%\" nor of a reference \"%(name)s\"");
            }
        }
    }

    std::string out;

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ValueError("the value of \"" + key_ + "\" in section [" + std::string(section_) + "] " + what);
    }

    const Document& document_;
    std::string_view section_;
    std::string key_;
};

}  // namespace

std::optional<std::string> value_of(const Document& document, std::string_view section,
                                     std::string_view key) {
    std::optional<std::string> raw = document.raw_value(section, key);
    if (!raw) return std::nullopt;
    Substitution substitution(document, section, key);
    substitution.expand(*raw, 1);
    return std::move(substitution.out);
}

bool has_bare_percent(std::string_view value) {
    for (std::size_t at = 0; at < value.size();) {
        std::string_view rest = value.substr(at);
        if (rest.starts_with("%%")) {
            at += 2;
        } else if (std::size_t length = reference_length(rest)) {
            at += length;
        } else if (rest.front() == '%') {
            return true;
        } else {
            ++at;
        }
    }
    return false;
}

}  // namespace orindel::ini
