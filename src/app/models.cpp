/*
 * Turns built-in model entries into JSON and loads the user's model list file. When nothing is at
 * the path, the file is created from the defaults. Any failure is logged as a warning and answered
 * with the built-in list.
 */
#include "app/models.h"

#include <system_error>

#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/json_file.h"

namespace orindel {


nlohmann::ordered_json models_as_json(std::span<const ModelEntry> models) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ModelEntry& model : models)
        list.push_back({{"value", std::string(model.value)}, {"label", std::string(model.label)}});
    return list;
}

nlohmann::ordered_json load_or_create_models(const std::string& file_path,
                                             std::span<const ModelEntry> defaults) {
    nlohmann::ordered_json builtin = models_as_json(defaults);
    // A link to nothing still counts as something there.
    if (!files::anything_at(file_path)) {
        try {
            write_json_file(file_path, builtin);
        } catch (const std::exception& failure) {
            error_log().warning(std::string("モデル定義ファイルの作成失敗: ") + failure.what());
        }
        return builtin;
    }
    // Something present but unreadable is never overwritten; only the empty path above writes a
    // file.
    try {
        return read_json_file(file_path);
    } catch (const std::exception& failure) {
        error_log().warning("モデル定義ファイルの読み込み失敗 (" + file_path + "): " + failure.what());
        return builtin;
    }
}

}  // namespace orindel
