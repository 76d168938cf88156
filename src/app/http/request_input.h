#pragma once
// Typed input of a handler: its body record or its query record, validated by
// the generic routine (a ValidationError becomes the 422 answer).
#include <httplib.h>

#include <string>

#include "app/records/validation.h"

namespace orindel {

// The body is read once: when the record holds its texts, the body's own
// memory is given back, so a request of whole files does not hold them twice
// while its handler works.
template <typename Record>
Record body_as(const httplib::Request& req) {
    Record record = record_from_body<Record>(req.get_header_value("Content-Type"),
                                             req.has_header("Content-Type"), req.body);
    std::string().swap(const_cast<httplib::Request&>(req).body);
    return record;
}

template <typename Record>
Record query_as(const httplib::Request& req) {
    QueryParams params(req.params.begin(), req.params.end());
    return record_from_query<Record>(params);
}

}  // namespace orindel
