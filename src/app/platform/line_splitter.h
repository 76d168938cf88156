#pragma once
// Breaks bytes that arrive in pieces (the body of a streamed answer) into
// lines ending at LF, CR LF or CR; the line end is not part of the line.
//
// A line is handed on the moment its end arrives. A CR ends its line at once,
// and an LF that follows it, in the same piece or the next, is then skipped:
// so a line never waits for the byte after it, which matters for a stream
// that pauses right after a line. Line ends are found in the bytes, which is
// right for UTF-8 and every other charset that keeps ASCII's CR and LF.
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

template <typename OnLine>
bool LineSplitter::feed(std::string_view bytes, OnLine&& on_line) {
    if (bytes.empty()) return true;
    std::size_t start = after_cr_ && bytes.front() == '\n' ? 1 : 0;
    after_cr_ = false;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c != '\n' && c != '\r') continue;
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
