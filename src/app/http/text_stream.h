#pragma once
// A streamed text answer: the head (status 200 and the content type) is sent
// before the producer is asked for its first chunk, and each chunk goes to the
// page as it is written, uncompressed (as every answer of the frame). The sink
// returns false once the page has gone, and the producer should then stop. A
// failure that escapes the producer after the head was sent is logged like any
// unexpected failure and ends the stream.
//
// A producer that flushes its sink (see platform/text_sink.h) may have its
// chunks gathered: they then leave together, in one write, at each flush (or
// before they would pass GATHERED_PIECE bytes), instead of one write each.
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/platform/text_sink.h"

namespace orindel {

using TextProducer = std::function<void(const TextSink& sink)>;

enum class ChunkWrites {
    EachAtOnce,          // every chunk is written as it comes
    GatheredUntilFlush,  // for producers that flush whenever they wait
};

// Well below the size from which the allocator maps blocks apart (128 KB,
// platform/heap_memory.cpp): every piece, and httplib's framed copy of it
// (which may grow to twice the piece), stays on the heap instead of costing a
// mapping and its page faults per write.
constexpr std::size_t GATHERED_PIECE = 32 * 1024;

void send_text_stream(const httplib::Request& req, httplib::Response& res,
                      const std::string& content_type, TextProducer producer,
                      std::string handler_name, ChunkWrites writes = ChunkWrites::EachAtOnce);

}  // namespace orindel
