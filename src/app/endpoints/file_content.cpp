#include "app/endpoints/file_content.h"

#include <algorithm>
#include <cerrno>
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
#include "app/platform/content_version.h"
#include "app/platform/file_descriptor.h"
#include "app/platform/files.h"
#include "app/platform/former_copy.h"
#include "app/platform/json_text.h"
#include "app/platform/text.h"
#include "app/schemas.h"

namespace orindel {

namespace {

constexpr size_t STREAM_PIECE_BYTES = 64 * 1024;

// The editor holds at most 20 million characters; a UTF-8 file of more than
// three bytes a character's worth cannot fit, whatever it holds.
constexpr off_t MAX_LOAD_BYTES = 60'000'000;
constexpr const char* TOO_LARGE_TO_LOAD =
    "ファイルが大きすぎるため開けません（60,000,000 バイトまで）。";

constexpr const char* SAVE_CONFLICT_CHANGED =
    "ファイルは開いた後に他のプログラムで変更されています。このまま保存すると、その変更は失われます。";
constexpr const char* SAVE_CONFLICT_DELETED = "ファイルは開いた後に削除されています。";
constexpr const char* SAVE_CONFLICT_READ_ONLY = "ファイルは読み取り専用のため保存できません。";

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

constexpr std::string_view LOAD_HEAD = "{\"code\":\"", LOAD_MIDDLE = "\",\"version\":\"", LOAD_TAIL = "\"}";

// {"code": text, "version": ...}, written piece by piece from the one text,
// which is never copied into a JSON value; a client that goes away ends the
// writing at its next piece.
struct LoadAnswer {
    std::string code;
    std::string version;
    std::size_t sent = 0;  // bytes of `code` already written
    bool head_sent = false;
    std::string piece;
};

void send_load_answer(httplib::Response& res, std::shared_ptr<LoadAnswer> answer) {
    const std::size_t size = LOAD_HEAD.size() + json_escaped_size(answer->code) + LOAD_MIDDLE.size() +
                             json_escaped_size(answer->version) + LOAD_TAIL.size();
    res.set_content_provider(size, "application/json", [answer](size_t, size_t, httplib::DataSink& sink) {
        LoadAnswer& a = *answer;
        a.piece.clear();
        if (!a.head_sent) {
            a.piece.append(LOAD_HEAD);
            a.head_sent = true;
        }
        std::size_t end = std::min(a.code.size(), a.sent + STREAM_PIECE_BYTES);
        // A piece ends on a character boundary, so each is escaped alone.
        while (end < a.code.size() && (static_cast<unsigned char>(a.code[end]) & 0xC0) == 0x80) ++end;
        append_json_escaped(a.piece, std::string_view(a.code).substr(a.sent, end - a.sent));
        a.sent = end;
        if (a.sent == a.code.size()) {
            a.piece.append(LOAD_MIDDLE);
            append_json_escaped(a.piece, a.version);
            a.piece.append(LOAD_TAIL);
            std::string().swap(a.code);  // nothing more to send from it
        }
        return sink.write(a.piece.data(), a.piece.size());
    });
}

// The save's precondition: the file is still the version the editor loaded.
void refuse_unless_still(const std::string& path, const std::string& expected_version) {
    if (!files::exists_following_links(path)) throw HttpError(409, SAVE_CONFLICT_DELETED);
    if (!files::is_regular_file(path)) return;  // the write itself fails for what is not a file
    if (files::is_read_only(path)) throw HttpError(409, SAVE_CONFLICT_READ_ONLY);
    std::string on_disk;
    try {
        files::restore_interrupted_rewrite(path);
        on_disk = files::read_file_bytes(path);
    } catch (const std::system_error&) {
        return;  // the write reports why the file cannot be used
    }
    if (content_version(on_disk) != expected_version) throw HttpError(409, SAVE_CONFLICT_CHANGED);
}

}  // namespace

void load_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    FilepathQuery query = query_as<FilepathQuery>(req);
    std::string path = verify_target_path(state, query.filepath, {.must_be_file = true});
    auto answer = std::make_shared<LoadAnswer>();
    run_or_answer_500("ファイル読み込みエラー (" + path + "): ", "読み込みに失敗しました。", [&] {
        // A save cut short by a crash is undone before anyone reads the file.
        files::restore_interrupted_rewrite(path);
        files::OpenedFile file = files::open_for_reading(path);
        if (file.size > MAX_LOAD_BYTES) throw HttpError(413, TOO_LARGE_TO_LOAD);
        std::string bytes;
        if (std::error_code error = read_all(file.handle, bytes)) files::throw_file_error(error, "cannot read", path);
        if (bytes.size() > MAX_LOAD_BYTES) throw HttpError(413, TOO_LARGE_TO_LOAD);
        if (auto invalid = text::find_utf8_error(bytes)) throw std::runtime_error(text::describe_utf8_error(*invalid));
        answer->version = content_version(bytes);
        text::normalize_line_ends_in_place(bytes);
        answer->code = std::move(bytes);
    });
    send_load_answer(res, std::move(answer));
}

void save_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    SavePayload payload = body_as<SavePayload>(req);
    std::string path = get_safe_path(state, payload.filepath);
    if (!payload.expected_version.empty()) refuse_unless_still(path, payload.expected_version);
    std::string written;
    run_or_answer_500("ファイル保存エラー (" + path + "): ", "保存に失敗しました。", [&] {
        // Opening a read-only file for writing fails: it is not replaced either.
        if (files::is_regular_file(path) && files::is_read_only(path)) files::throw_file_error(EACCES, "cannot write", path);
        files::create_folders(parent_folder(path));
        written = text::with_line_ends(payload.code, line_end_for_saving(path));
        files::write_file_atomically(path, written);
    });
    send_json(res, nlohmann::ordered_json{{"status", "success"}, {"version", content_version(written)}});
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
    // Only pictures are sent as what they are: anything else, a script above
    // all, must never be taken up by a page of this origin.
    std::string type = media_type_for(path).value_or("");
    if (!type.starts_with("image/")) type = "application/octet-stream";
    if (length == 0) {
        res.set_content("", type.c_str());
        return;
    }
    res.set_content_provider(length, type, [file](size_t offset, size_t wanted, httplib::DataSink& sink) {
        char piece[STREAM_PIECE_BYTES];
        std::int64_t got = read_at(file->handle, piece, std::min(wanted, sizeof piece), static_cast<std::int64_t>(offset));
        // A file that shrank while it was being sent ends the answer early.
        return got > 0 && sink.write(piece, static_cast<size_t>(got));
    });
}

}  // namespace orindel
