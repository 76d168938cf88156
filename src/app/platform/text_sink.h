#pragma once
// Where a producer of streamed text writes: one chunk per call. The sink
// returns false once the reader has gone, and the producer should then stop.
// The AI clients write to one; the service frame's streamed answer
// (http/text_stream.h) is one.
#include <functional>
#include <string_view>

namespace orindel {

using TextSink = std::function<bool(std::string_view chunk)>;

}  // namespace orindel
