/*
 * Looks up a media type from a file name's extension in one fixed table, searched in order; the
 * extension is taken from the last dot of the final path part and lowercased first.
 */
#include "app/http/media_types.h"

#include <array>
#include <utility>

#include "app/platform/text.h"

namespace orindel {

namespace {

// The count 38 must match the entries: one more fails to compile, and one fewer leaves an empty
// pair at the end. Suffixes are written lowercase with their dot, because lookup compares against
// the lowercased text from the dot onward.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> MEDIA_TYPES{{
    // pages and their resources
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    // pictures
    {".png", "image/png"},
    {".apng", "image/apng"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpe", "image/jpeg"},
    {".jfif", "image/jpeg"},
    {".gif", "image/gif"},
    {".bmp", "image/bmp"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".heic", "image/heic"},
    {".heif", "image/heif"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".cur", "image/x-icon"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    // other common documents
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".wasm", "application/wasm"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
}};

}  // namespace

std::optional<std::string> media_type_for(std::string_view file_name) {
    size_t dot = file_name.rfind('.');
    size_t slash = file_name.find_last_of("/\\");
    // A dot before the last slash or backslash belongs to a folder: "dir.v2/readme" has its dot at
    // 3 and its slash at 6, so it has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
    // "a/Photo.JPG" gives ".jpg" and so "image/jpeg"; a trailing "." gives "." and ".bashrc" gives
    // ".bashrc", and neither matches anything.
    std::string extension = text::ascii_lower(file_name.substr(dot));
    for (const auto& [suffix, type] : MEDIA_TYPES)
        if (extension == suffix) return std::string(type);
    return std::nullopt;
}

}  // namespace orindel
