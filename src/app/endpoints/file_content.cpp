#include "app/endpoints/file_content.h"

#include <memory>
#include <system_error>

#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/media_types.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/endpoints/target_path.h"
#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/atomic_file.h"
#include "app/platform/files.h"
#include "app/platform/text.h"
#include "app/schemas.h"

namespace orindel {

namespace {

constexpr size_t STREAM_PIECE_BYTES = 64 * 1024;

// The editor only ever sees LF. A file whose lines all end the same way keeps
// that line end when it is saved, so editing one line of a CR LF file changes
// that line alone; a new file, one without a line break yet, and one whose
// line ends are mixed get the system's native line end.
text::LineEnd line_end_for_saving(const std::string& path) {
    if (!files::is_regular_file(path)) return text::native_line_end();
    try {
        return text::uniform_line_end(files::read_file_bytes(path)).value_or(text::native_line_end());
    } catch (const std::system_error&) {
        return text::native_line_end();  // the write itself reports why the file cannot be used
    }
}

}  // namespace

void load_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    FilepathQuery query = query_as<FilepathQuery>(req);
    std::string path = verify_target_path(state, query.filepath, {.must_be_file = true});
    std::string code;
    run_or_answer_500("ファイル読み込みエラー (" + path + "): ", "読み込みに失敗しました。",
                      [&] { code = files::read_text_strictly(path); });
    send_json(res, nlohmann::ordered_json{{"code", std::move(code)}});
}

void save_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    SavePayload payload = body_as<SavePayload>(req);
    std::string path = get_safe_path(state, payload.filepath);
    run_or_answer_500("ファイル保存エラー (" + path + "): ", "保存に失敗しました。", [&] {
        files::create_folders(parent_folder(path));
        files::write_file_atomically(path, text::with_line_ends(payload.code, line_end_for_saving(path)));
    });
    send_success(res);
}

void api_get_image(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    FilepathQuery query = query_as<FilepathQuery>(req);
    std::string path = verify_target_path(state, query.filepath, {.must_be_file = true});
    auto file = std::make_shared<files::OpenedFile>(files::open_for_reading(path));
    const auto length = static_cast<size_t>(file->size);

    // The bytes are the project's, not the program's: a page or picture among
    // them must never run scripts with this service's origin.
    res.set_header("Content-Security-Policy", "sandbox");
    res.set_header("X-Content-Type-Options", "nosniff");
    const std::string type = media_type_for(path).value_or("text/plain; charset=utf-8");
    if (length == 0) {
        res.set_content("", type.c_str());
        return;
    }
    res.set_content_provider(length, type, [file](size_t offset, size_t wanted, httplib::DataSink& sink) {
        char piece[STREAM_PIECE_BYTES];
        ssize_t got = read_at(file->descriptor.get(), piece, std::min(wanted, sizeof piece), static_cast<off_t>(offset));
        // A file that shrank while it was being sent ends the answer early.
        return got > 0 && sink.write(piece, static_cast<size_t>(got));
    });
}

}  // namespace orindel
