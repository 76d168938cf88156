#pragma once
// One generic routine fills any request record from a JSON body or from query
// parameters, driven by the record's table of fields, and collects every
// problem instead of stopping at the first. A request with problems is
// answered 422 by the service frame and never reaches its handler.
//
// A record is a plain struct whose member initialisers are its defaults and
// whose static fields() lists each field: name, member and whether required.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orindel {

enum class Presence { Required, Optional };

template <typename Record>
struct Field {
    std::string_view name;
    std::variant<std::string Record::*, std::int64_t Record::*, bool Record::*> member;
    Presence presence = Presence::Optional;
};

// One problem of a 422 answer: where, what kind, a message, the value received.
struct Problem {
    std::string type;
    nlohmann::json loc;
    std::string msg;
    nlohmann::json input;

    nlohmann::json to_json() const;
};

class ValidationError : public std::runtime_error {
public:
    explicit ValidationError(std::vector<Problem> problems)
        : std::runtime_error("request validation failed"), problems_(std::move(problems)) {}
    const std::vector<Problem>& problems() const { return problems_; }
    // {"detail": [problem, ...]}
    nlohmann::json to_json() const;

private:
    std::vector<Problem> problems_;
};

// A field with its type erased, pointing into the record being filled.
struct FieldSlot {
    std::string_view name;
    std::variant<std::string*, std::int64_t*, bool*> target;
    Presence presence;
};

using QueryParams = std::multimap<std::string, std::string>;

// Reads the body as a JSON object (see the rules in the .cpp) and fills the
// slots; problems are appended to `problems`.
void fill_from_body(std::string_view content_type, bool has_content_type, std::string_view body,
                    std::span<FieldSlot> slots, std::vector<Problem>& problems);
void fill_from_query(const QueryParams& params, std::span<FieldSlot> slots,
                     std::vector<Problem>& problems);

// The word forms of true/false that bodies and queries accept.
std::optional<bool> parse_switch_word(std::string_view text);

template <typename Record>
std::vector<FieldSlot> slots_of(Record& record) {
    std::vector<FieldSlot> slots;
    for (const Field<Record>& field : Record::fields()) {
        FieldSlot slot{field.name, {}, field.presence};
        std::visit([&](auto member) { slot.target = &(record.*member); }, field.member);
        slots.push_back(slot);
    }
    return slots;
}

template <typename Record>
Record record_from_body(std::string_view content_type, bool has_content_type,
                        std::string_view body) {
    Record record{};
    std::vector<FieldSlot> slots = slots_of(record);
    std::vector<Problem> problems;
    fill_from_body(content_type, has_content_type, body, slots, problems);
    if (!problems.empty()) throw ValidationError(std::move(problems));
    return record;
}

template <typename Record>
Record record_from_query(const QueryParams& params) {
    Record record{};
    std::vector<FieldSlot> slots = slots_of(record);
    std::vector<Problem> problems;
    fill_from_query(params, slots, problems);
    if (!problems.empty()) throw ValidationError(std::move(problems));
    return record;
}

}  // namespace orindel
