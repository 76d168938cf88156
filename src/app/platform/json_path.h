#pragma once
// The text at one path inside a JSON document (for example
// candidates[0].content.parts[0].text), taken in one pass without building a
// tree: an AI service's answer stream is a long run of such documents, one
// per event, and only that text of each is wanted.
//
// The result is what the general reader (nlohmann::json::parse without
// comments) would give: nothing when it refuses the text, the whole text
// being checked however early the path ends; of several members of one name
// the last counts; a step that is missing or meets a value of another kind,
// or a path that ends on anything but a string, gives nothing.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orindel {

struct JsonStep {
    enum class Kind { Member, FirstElement };
    Kind kind;
    std::string_view name;  // of a member

    static constexpr JsonStep member(std::string_view name) { return {Kind::Member, name}; }
    static constexpr JsonStep first_element() { return {Kind::FirstElement, {}}; }
};

std::optional<std::string> json_text_at(std::string_view json_text, std::span<const JsonStep> path);

}  // namespace orindel
