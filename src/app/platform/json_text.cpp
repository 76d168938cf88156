/*
 * Writes compact JSON and escapes text for JSON strings: json_plain_run_end finds the next byte a
 * string may not hold, and append_json_escaped and json_escaped_size build on it, with invalid
 * UTF-8 sent through dump_json so both match its output.
 */
#include "app/platform/json_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "app/platform/text.h"

namespace orindel {

namespace {

// How dump_json writes a byte that a JSON string may not hold as it is: the
// short escapes where they exist, else \u00xx with lower-case digits.
struct Escape {
    char text[7] = {};
    std::size_t size = 0;
};

// Covers bytes below 0x60, enough for every control byte, the quote and the backslash; other
// entries stay empty.
constexpr std::array<Escape, 0x60> ESCAPES = [] {
    std::array<Escape, 0x60> table{};
    constexpr char HEX[] = "0123456789abcdef";
    for (unsigned c = 0; c < 0x20; ++c) table[c] = {{'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 15]}, 6};
    table['\b'] = {{'\\', 'b'}, 2};
    table['\t'] = {{'\\', 't'}, 2};
    table['\n'] = {{'\\', 'n'}, 2};
    table['\f'] = {{'\\', 'f'}, 2};
    table['\r'] = {{'\\', 'r'}, 2};
    table['"'] = {{'\\', '"'}, 2};
    table['\\'] = {{'\\', '\\'}, 2};
    return table;
}();

std::string_view escape_of(char c) {
    const Escape& escape = ESCAPES[static_cast<unsigned char>(c)];
    return {escape.text, escape.size};
}

// The text as dump_json writes it, quotes taken off: the road for text that
// is not valid UTF-8, whose bytes it replaces.
std::string replaced_inside(std::string_view text) {
    std::string quoted = dump_json(nlohmann::json(std::string(text)));
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string dump_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump_json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::size_t json_plain_run_end(std::string_view text, std::size_t from) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGH_BITS = 0x8080808080808080ull;
    auto has_zero_byte = [](std::uint64_t x) { return (x - ONES) & ~x & HIGH_BITS; };
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        // Subtracting 0x20 from a byte below 0x20 sets a high bit that ~word keeps, e.g. 0x0A
        // becomes 0xEA; any flag ends the fast loop and the byte loop below finds the exact byte.
        const std::uint64_t below_space = (word - ONES * 0x20) & ~word & HIGH_BITS;
        // XOR with a repeated quote or backslash turns those bytes into zero bytes.
        if (below_space || has_zero_byte(word ^ (ONES * '"')) || has_zero_byte(word ^ (ONES * '\\'))) break;
    }
    while (i < text.size() && text[i] != '"' && text[i] != '\\' && static_cast<unsigned char>(text[i]) >= 0x20) ++i;
    return i;
}

void append_json_escaped(std::string& out, std::string_view text) {
    if (!text::is_valid_utf8(text)) {
        out.append(replaced_inside(text));
        return;
    }
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t run_end = json_plain_run_end(text, i);
        out.append(text.substr(i, run_end - i));
        if (run_end == text.size()) break;
        // The stopping byte becomes its escape, e.g. a newline becomes \n.
        out.append(escape_of(text[run_end]));
        i = run_end + 1;
    }
}

std::size_t json_escaped_size(std::string_view text) {
    // Invalid text takes dump_json's road, so the size matches what append_json_escaped appends.
    if (!text::is_valid_utf8(text)) return replaced_inside(text).size();
    std::size_t size = text.size();
    for (std::size_t i = json_plain_run_end(text, 0); i < text.size(); i = json_plain_run_end(text, i + 1))
        size += escape_of(text[i]).size() - 1;
    return size;
}

}  // namespace orindel
