#pragma once
// Typed input of a handler: its body record or its query record, validated by
// the generic routine (a ValidationError becomes the 422 answer).
#include <httplib.h>

#include "app/records/validation.h"

namespace orindel {

template <typename Record>
Record body_as(const httplib::Request& req) {
    return record_from_body<Record>(req.get_header_value("Content-Type"),
                                    req.has_header("Content-Type"), req.body);
}

template <typename Record>
Record query_as(const httplib::Request& req) {
    QueryParams params(req.params.begin(), req.params.end());
    return record_from_query<Record>(params);
}

}  // namespace orindel
