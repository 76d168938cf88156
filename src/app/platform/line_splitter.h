#pragma once
// Breaks bytes that arrive in pieces (the body of a streamed answer) into
// lines ending at LF, CR LF or CR; the line end is not part of the line.
//
// A line is handed on the moment its end arrives. A CR ends its line at once,
// and an LF that follows it, in the same piece or the next, is then skipped:
// so a line never waits for the byte after it, which matters for a stream
// that pauses right after a line. Line ends are found in the bytes, which is
// right for UTF-8 and every other charset that keeps ASCII's CR and LF.
#include <cstring>
#include <string>
#include <string_view>

namespace orindel::text {

class LineSplitter {
public:
    // Calls on_line(std::string_view line) for each line that `bytes`
    // completes, in order. When on_line returns false the rest of `bytes` is
    // dropped and feed() returns false.
    template <typename OnLine>
    bool feed(std::string_view bytes, OnLine&& on_line);

    // The bytes after the last line end: an unfinished last line.
    std::string_view rest() const { return pending_; }

private:
    std::string pending_;
    bool after_cr_ = false;  // the last byte fed was a CR ending a line
};

// The position of the first CR or LF at or after `from`, or the size of
// `bytes` when there is none. memchr looks through many bytes at a time,
// which a stream of long lines needs.
inline std::size_t line_end_from(std::string_view bytes, std::size_t from) {
    if (from >= bytes.size()) return bytes.size();
    const char* begin = bytes.data();
    const void* lf = std::memchr(begin + from, '\n', bytes.size() - from);
    const std::size_t limit = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : bytes.size();
    const void* cr = std::memchr(begin + from, '\r', limit - from);
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : limit;
}

template <typename OnLine>
bool LineSplitter::feed(std::string_view bytes, OnLine&& on_line) {
    if (bytes.empty()) return true;
    std::size_t start = after_cr_ && bytes.front() == '\n' ? 1 : 0;
    after_cr_ = false;
    for (std::size_t i = line_end_from(bytes, start); i < bytes.size(); i = line_end_from(bytes, i + 1)) {
        char c = bytes[i];
        bool go_on;
        if (pending_.empty()) {
            go_on = on_line(bytes.substr(start, i - start));
        } else {
            pending_.append(bytes.substr(start, i - start));
            go_on = on_line(std::string_view(pending_));
            pending_.clear();
        }
        if (c == '\r') {
            if (i + 1 == bytes.size()) after_cr_ = true;
            else if (bytes[i + 1] == '\n') ++i;
        }
        start = i + 1;
        if (!go_on) return false;
    }
    pending_.append(bytes.substr(start));
    return true;
}

}  // namespace orindel::text
