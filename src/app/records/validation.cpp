/*
 * Fills request records from a JSON body or from query parameters and collects every problem for a
 * 422 answer. fill_from_body first tries the quick read_object_members and falls back to
 * members_from_tree, which checks the nesting depth before parsing and reports decode and shape
 * problems. Both give one value per slot, in slot order, discarded when absent. fill_slot then
 * dispatches each present value on the slot's target type to fill_text, fill_whole_number or
 * fill_switch, and each of these either writes through the pointer or appends a Problem.
 * fill_from_query does the same with each parameter's last value, always as a JSON string.
 */
#include "app/records/validation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/platform/text.h"
#include "app/records/json_depth.h"
#include "app/records/object_members.h"

namespace orindel {

using nlohmann::json;

namespace {

// Only these four ASCII blanks are trimmed, and an all-blank text ends up empty.
std::string_view trim_ascii_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                             text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                             text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// JSON media types: application/json, or any type whose subtype ends in +json.
bool is_json_media_type(std::string_view content_type) {
    // Parameters after ';', such as a charset, are dropped and case is ignored, so
    // "Application/JSON; charset=utf-8" matches.
    std::string_view media = content_type.substr(0, content_type.find(';'));
    std::string type = text::ascii_lower(trim_ascii_blanks(media));
    if (type == "application/json") return true;
    size_t slash = type.find('/');
    // At least five characters must follow the slash, so "application/vnd.api+json" and
    // "application/+json" match while "text/plain" does not.
    return slash != std::string::npos && type.size() >= slash + 1 + 5 &&
           type.ends_with("+json");
}

json location(std::string_view where, std::string_view name) { return json::array({where, name}); }

// Accepts one leading '+' after trimming, then requires from_chars to consume everything else. "
// 12" gives 12 and "+7" gives 7, while "1.5" leaves trailing text and "9223372036854775808" is out
// of range, so both give nothing.
std::optional<std::int64_t> parse_whole_number_text(std::string_view text) {
    text = trim_ascii_blanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Problem wrong_type(std::string_view where, std::string_view name, std::string type,
                   std::string msg, json input) {
    return Problem{std::move(type), location(where, name), std::move(msg), std::move(input)};
}

// The value is used up: a text is moved into the record, not copied.
void fill_text(json& value, std::string* target, std::string_view where,
               std::string_view name, std::vector<Problem>& problems) {
    // Only a JSON string is accepted; numbers and booleans are not turned into text.
    if (value.is_string()) {
        *target = std::move(value.get_ref<std::string&>());
        return;
    }
    problems.push_back(wrong_type(where, name, "string_type", "Input should be a valid string", value));
}

void fill_whole_number(const json& value, std::int64_t* target, std::string_view where,
                       std::string_view name, std::vector<Problem>& problems) {
    // JSON integers above the int64 range arrive as unsigned, so 18446744073709551615 is reported
    // as too large instead of wrapping to a negative value.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            problems.push_back(wrong_type(where, name, "int_parsing",
                                          "Input should be a valid integer, number is too large", value));
            return;
        }
        *target = value.get<std::int64_t>();
        return;
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // A float counts when it is finite, whole and smaller than 9.2e18 in size, which keeps the
        // cast inside int64. 3.0 gives 3, while 3.5 and 1e19 are reported as int_from_float.
        if (std::isfinite(number) && std::trunc(number) == number &&
            std::fabs(number) < 9.2e18) {
            *target = static_cast<std::int64_t>(number);
            return;
        }
        problems.push_back(wrong_type(where, name, "int_from_float",
                                      "Input should be a valid integer, got a number with a fractional part",
                                      value));
        return;
    }
    if (value.is_string()) {
        // Text is parsed as a whole number, so the query value "42" fills 42.
        if (auto number = parse_whole_number_text(value.get<std::string>())) {
            *target = *number;
            return;
        }
        problems.push_back(wrong_type(where, name, "int_parsing",
                                      "Input should be a valid integer, unable to parse string as an integer",
                                      value));
        return;
    }
    // Booleans, null, arrays and objects all end here.
    problems.push_back(wrong_type(where, name, "int_type", "Input should be a valid integer", value));
}

void fill_switch(const json& value, bool* target, std::string_view where, std::string_view name,
                 std::vector<Problem>& problems) {
    if (value.is_boolean()) {
        *target = value.get<bool>();
        return;
    }
    // A number counts only when it is exactly 0 or 1, including 0.0 and 1.0; 2 falls through to
    // the problem.
    if (value.is_number()) {
        double number = value.get<double>();
        if (number == 0 || number == 1) {
            *target = number == 1;
            return;
        }
    } else if (value.is_string()) {
        // Strings go through parse_switch_word, so "Yes" and "off" are accepted.
        if (auto word = parse_switch_word(value.get<std::string>())) {
            *target = *word;
            return;
        }
    }
    problems.push_back(wrong_type(where, name, "bool_parsing",
                                  "Input should be a valid boolean, unable to interpret input", value));
}

void fill_slot(json& value, FieldSlot& slot, std::string_view where,
               std::vector<Problem>& problems) {
    // The variant holds one pointer type, and if constexpr picks the matching filler at compile
    // time; the last branch covers bool*.
    std::visit(
        [&](auto* target) {
            using Target = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<Target, std::string>)
                fill_text(value, target, where, slot.name, problems);
            else if constexpr (std::is_same_v<Target, std::int64_t>)
                fill_whole_number(value, target, where, slot.name, problems);
            else
                fill_switch(value, target, where, slot.name, problems);
        },
        slot.target);
}

Problem missing(std::string_view where, std::string_view name) {
    return Problem{"missing", location(where, name), "Field required", nullptr};
}

// The body's members named by the slots, in slot order (discarded where the
// body has none), read as a tree: the slow road, taken only when the quick
// read_object_members() does not apply; it describes whatever is wrong with
// the body. Nothing when a problem was found.
std::optional<std::vector<json>> members_from_tree(std::string_view body, std::span<const std::string_view> names,
                                                   std::vector<Problem>& problems) {
    // Depth is checked on the raw text before parse builds a tree. With MAX_JSON_DEPTH at 256, a
    // body opening 257 brackets is refused here.
    if (json_nesting_depth(body, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        problems.push_back(Problem{"json_invalid", json::array({"body"}),
                                   "JSON decode error: nested deeper than " + std::to_string(MAX_JSON_DEPTH) +
                                       " levels",
                                   nullptr});
        return std::nullopt;
    }
    json document;
    try {
        document = json::parse(body);
    } catch (const json::parse_error& error) {
        // One is subtracted from the error's byte position, guarded so that 0 stays 0; a byte of 5
        // is reported as position 4.
        std::size_t position = error.byte > 0 ? error.byte - 1 : 0;
        problems.push_back(Problem{"json_invalid", json::array({"body", position}),
                                   "JSON decode error", nullptr});
        return std::nullopt;
    } catch (const json::exception&) {
        // Well-formed but beyond what the reader holds (a number such as 1e400).
        problems.push_back(Problem{"json_invalid", json::array({"body"}),
                                   "JSON decode error: number out of range", nullptr});
        return std::nullopt;
    }
    // A valid JSON value that is not an object, such as [] or 5, is reported with the parsed value
    // as its input.
    if (!document.is_object()) {
        problems.push_back(Problem{"model_attributes_type", json::array({"body"}),
                                   "Input should be a valid dictionary or object to extract fields from",
                                   document});
        return std::nullopt;
    }
    std::vector<json> values;
    for (std::string_view name : names) {
        auto member = document.find(std::string(name));
        // Members are moved out of the local document, which is dropped on return, so their texts
        // are not copied again.
        values.push_back(member == document.end() ? json(json::value_t::discarded) : std::move(*member));
    }
    return values;
}

}  // namespace

json Problem::to_json() const {
    return json{{"type", type}, {"loc", loc}, {"msg", msg}, {"input", input}};
}

json ValidationError::to_json() const {
    json list = json::array();
    for (const Problem& problem : problems_) list.push_back(problem.to_json());
    return json{{"detail", list}};
}

std::optional<bool> parse_switch_word(std::string_view given) {
    // Words are matched after lower-casing, so "TRUE", "Y" and "Off" are recognised; any other
    // word gives nothing.
    static const char* const truthy[] = {"true", "yes", "on", "t", "y", "1"};
    static const char* const falsy[] = {"false", "no", "off", "f", "n", "0"};
    std::string word = text::ascii_lower(given);
    for (const char* candidate : truthy)
        if (word == candidate) return true;
    for (const char* candidate : falsy)
        if (word == candidate) return false;
    return std::nullopt;
}

void fill_from_body(std::string_view content_type, bool has_content_type, std::string_view body,
                    std::span<FieldSlot> slots, std::vector<Problem>& problems) {
    // An empty body gives a single missing-body problem, and no field is checked.
    if (body.empty()) {
        problems.push_back(Problem{"missing", json::array({"body"}), "Field required", nullptr});
        return;
    }
    // A body without any content type is read as JSON too, so hand-made
    // requests work; a declared non-JSON type is not.
    if (has_content_type && !is_json_media_type(content_type)) {
        // A declared content type that is not JSON is refused, with the whole body as the input
        // value.
        problems.push_back(Problem{"model_attributes_type", json::array({"body"}),
                                   "Input should be a valid dictionary or object to extract fields from",
                                   std::string(body)});
        return;
    }
    std::vector<std::string_view> names;
    for (const FieldSlot& slot : slots) names.push_back(slot.name);
    // The quick reader returns nothing for any shape it does not handle, not only for invalid
    // bodies. The tree reader then either supplies the values or records why the body is wrong.
    std::optional<std::vector<json>> values = read_object_members(body, names);
    if (!values) values = members_from_tree(body, names, problems);
    if (!values) return;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        // An absent member leaves the record's default in place; only a Required slot records a
        // missing problem.
        if ((*values)[k].is_discarded()) {
            if (slots[k].presence == Presence::Required) problems.push_back(missing("body", slots[k].name));
            continue;
        }
        // The value is passed as non-const so that fill_text can move its string into the record.
        fill_slot((*values)[k], slots[k], "body", problems);
    }
}

void fill_from_query(const QueryParams& params, std::span<FieldSlot> slots,
                     std::vector<Problem>& problems) {
    for (FieldSlot& slot : slots) {
        // The slot name is copied into a std::string because the multimap is keyed by std::string.
        auto [first, last] = params.equal_range(std::string(slot.name));
        if (first == last) {
            if (slot.presence == Presence::Required) problems.push_back(missing("query", slot.name));
            continue;
        }
        // A repeated parameter counts by its last value.
        json text = std::prev(last)->second;
        fill_slot(text, slot, "query", problems);
    }
}

}  // namespace orindel
