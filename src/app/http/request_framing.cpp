/*
 * Decides how a request body is delimited from its Content-Length and Transfer-Encoding fields.
 * Any combination that could be read two ways is returned as Invalid.
 */
#include "app/http/request_framing.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "app/platform/text.h"

namespace orindel {

namespace {

std::optional<std::size_t> decimal(std::string_view text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, any sign or other non-digit, and trailing text such as "12 " all fail. A value
    // too large for size_t makes from_chars report an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

BodyFraming body_framing(const httplib::Headers& headers) {
    const BodyFraming invalid{BodyFraming::Kind::Invalid};
    auto [length_first, length_last] = headers.equal_range("Content-Length");
    auto [coding_first, coding_last] = headers.equal_range("Transfer-Encoding");
    bool has_length = length_first != length_last;
    bool has_coding = coding_first != coding_last;
    if (has_length && has_coding) return invalid;
    if (has_coding) {
        // Exactly one coding, chunked; several fields would list several.
        if (std::next(coding_first) != coding_last) return invalid;
        if (text::ascii_lower(text::trim_blanks(coding_first->second)) != "chunked") return invalid;
        return {BodyFraming::Kind::Chunked};
    }
    // With neither field present the result is Kind::None, with length 0.
    if (!has_length) return {};
    // Repeated fields, or one field with a list, may only repeat one value.
    std::optional<std::size_t> length;
    for (auto it = length_first; it != length_last; ++it) {
        std::string_view values = it->second;
        for (;;) {
            size_t comma = values.find(',');
            std::optional<std::size_t> value = decimal(text::trim_blanks(values.substr(0, comma)));
            // Values "5, 5" plus a second field "5" pass as 5. "5, 6" returns Invalid, and so does
            // "5,,", because its empty item is no number.
            if (!value || (length && *length != *value)) return invalid;
            length = value;
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
    }
    // Here `length` is set: the loop ran at least once, and each pass either set it or returned.
    return {BodyFraming::Kind::Length, *length};
}

}  // namespace orindel
