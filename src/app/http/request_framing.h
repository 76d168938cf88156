#pragma once
// How a request's body is delimited, read from its head fields (RFC 9112,
// section 6). A head whose fields disagree about it is refused rather than
// guessed at: a request with both Content-Length and Transfer-Encoding, two
// different lengths, a length that is no plain number, or a transfer coding
// other than chunked. Whoever guesses differently from a proxy or a client
// in front would read part of a body as the next request.
#include <httplib.h>

#include <cstddef>

namespace orindel {

struct BodyFraming {
    enum class Kind {
        None,     // no body
        Length,   // `length` bytes
        Chunked,  // chunked transfer coding
        Invalid,  // refused: answer 400 and close
    };
    Kind kind = Kind::None;
    std::size_t length = 0;
};

BodyFraming body_framing(const httplib::Headers& headers);

}  // namespace orindel
