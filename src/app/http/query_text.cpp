/*
 * Splits a query string on "&", then each pair at its first "=", and percent-decodes both the name
 * and the value.
 */
#include "app/http/query_text.h"

#include <httplib.h>

namespace orindel {

QueryParameters parse_query(std::string_view query) {
    QueryParameters parameters;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t equals = pair.find('=');
        std::string_view name = pair.substr(0, equals);
        // Empty pieces such as "a=1&&b=2" and nameless ones such as "=x" are skipped.
        if (name.empty()) continue;
        std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        // The second argument makes decode_url turn "+" into a blank.
        parameters.emplace_back(httplib::detail::decode_url(std::string(name), true),
                                httplib::detail::decode_url(std::string(value), true));
    }
    return parameters;
}

std::string_view query_of_target(std::string_view target) {
    size_t question = target.find('?');
    // "/p?x=1?y" gives "x=1?y", because only the first "?" divides.
    return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

}  // namespace orindel
