#pragma once
// The model catalogue: the built-in model lists of the two AI providers and
// the model list files in the program's folder that the user may edit.
//
// The fallback model of a provider (used when the settings hold none) is the
// first entry of its built-in list, never of the file.
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace orindel {

struct ModelEntry {
    std::string_view value;  // the identifier the AI service expects
    std::string_view label;  // what the pages show
};

inline constexpr std::array<ModelEntry, 6> DEFAULT_GEMINI_MODELS{{
    {"gemini-3.5-flash-lite", "Gemini 3.5 Flash Lite (推奨・500回/日)"},
    {"gemini-3.1-flash-lite", "Gemini 3.1 Flash Lite (500回/日)"},
    {"gemini-3.8-flash", "Gemini 3.8 Flash (最新高精度・20回/日)"},
    {"gemini-3.7-flash", "Gemini 3.7 Flash (高精度・20回/日)"},
    {"gemini-3.6-flash", "Gemini 3.6 Flash (高精度・20回/日)"},
    {"gemini-3.5-flash", "Gemini 3.5 Flash (標準・20回/日)"},
}};

inline constexpr std::array<ModelEntry, 3> DEFAULT_OPENAI_MODELS{{
    {"gpt-5.4-mini", "gpt-5.4-mini (推奨・標準・高速)"},
    {"gpt-5-mini", "gpt-5-mini (軽量・大量生成)"},
    {"gpt-5.4", "gpt-5.4 (高精度・複雑な解析)"},
}};

inline constexpr std::string_view GEMINI_FALLBACK_MODEL = DEFAULT_GEMINI_MODELS[0].value;
inline constexpr std::string_view OPENAI_FALLBACK_MODEL = DEFAULT_OPENAI_MODELS[0].value;

// [{"value": ..., "label": ...}, ...] in the list's order.
nlohmann::ordered_json models_as_json(std::span<const ModelEntry> models);

// What the pages get for a model list file. Never fails:
// - nothing at `file_path`: the file is written from `defaults` (in the
//   layout of json_file.h) and `defaults` is answered, also when the write
//   fails;
// - otherwise the file's JSON value, whatever its kind, unchanged;
// - a file that cannot be read, is not UTF-8, starts with a byte-order mark
//   or is not JSON: `defaults`, and the file is left as it is.
nlohmann::ordered_json load_or_create_models(const std::string& file_path,
                                             std::span<const ModelEntry> defaults);

}  // namespace orindel
