#pragma once
// Where a producer of streamed text writes: one chunk per call. The sink
// returns false once the reader has gone, and the producer should then stop.
// The AI clients write to one; the service frame's streamed answer
// (http/text_stream.h) is one.
//
// A producer that reads from the network also says when it has handed on
// everything that has arrived and is about to wait for more (flush()): a sink
// that gathers chunks into fewer writes sends what it holds then, so nothing
// waits on a quiet upstream. A sink made from a plain function writes every
// chunk at once and has nothing to flush.
//
// A sink may also name the socket of the reader's connection, so that a
// producer waiting on something else can watch it and stop as soon as the
// reader hangs up, rather than at its next chunk.
#include <concepts>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/http/socket.h"

namespace orindel {

class TextSink {
public:
    using Write = std::function<bool(std::string_view chunk)>;
    using Flush = std::function<bool()>;

    template <typename WriteChunk>
        requires(!std::same_as<std::remove_cvref_t<WriteChunk>, TextSink> &&
                 std::convertible_to<std::invoke_result_t<WriteChunk&, std::string_view>, bool>)
    TextSink(WriteChunk write) : write_(std::move(write)) {}  // NOLINT: a function is a sink
    TextSink(Write write, Flush flush, SocketHandle reader_socket = NO_SOCKET)
        : write_(std::move(write)), flush_(std::move(flush)), reader_socket_(reader_socket) {}

    bool operator()(std::string_view chunk) const { return write_(chunk); }
    bool flush() const { return flush_ ? flush_() : true; }
    // -1 when there is none to watch.
    SocketHandle reader_socket() const { return reader_socket_; }

private:
    Write write_;
    Flush flush_;
    SocketHandle reader_socket_ = NO_SOCKET;
};

}  // namespace orindel
