#include "app/endpoints/target_path.h"

#include <sys/stat.h>

#include "app/http/http_error.h"
#include "app/paths.h"

namespace orindel {

std::string verify_target_path(const ProgramState& state, std::string_view path, PathCheck check) {
    std::string resolved = get_safe_path(state, path);
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0)
        throw HttpError(404, "対象のファイルまたはフォルダが見つかりません。");
    if (check.must_be_file && !S_ISREG(info.st_mode))
        throw HttpError(400, "指定されたパスはファイルではありません。");
    if (check.must_be_dir && !S_ISDIR(info.st_mode))
        throw HttpError(400, "指定されたパスはディレクトリではありません。");
    return resolved;
}

}  // namespace orindel
