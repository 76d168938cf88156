/*
 * Resolves the path a request names under the state's base folder and checks that an entry is
 * there, and of the kind asked for, before returning the resolved path.
 */
#include "app/endpoints/target_path.h"

#include "app/http/http_error.h"
#include "app/paths.h"
#include "app/platform/files.h"

namespace orindel {

std::string verify_target_path(const ProgramState& state, std::string_view path, PathCheck check) {
    std::string resolved = get_safe_path(state, path);
    files::EntryKind kind = files::kind_of(resolved);
    // Existence is checked before kind, so a missing path answers 404 even when a file or folder
    // was required.
    if (kind == files::EntryKind::Missing)
        throw HttpError(404, "対象のファイルまたはフォルダが見つかりません。");
    if (check.must_be_file && kind != files::EntryKind::RegularFile)
        throw HttpError(400, "指定されたパスはファイルではありません。");
    if (check.must_be_dir && kind != files::EntryKind::Folder)
        throw HttpError(400, "指定されたパスはディレクトリではありません。");
    return resolved;
}

}  // namespace orindel
