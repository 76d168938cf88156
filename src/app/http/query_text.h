#pragma once
// The parameters of a request's query string. httplib's own reading keeps
// only the text after a value's last "=" (so "open=/tmp/a=b.txt" would name
// "b.txt"); here a parameter's value is everything after its first "=".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orindel {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// `query` is the part of a request target after "?"; the parameters come in
// their order, repeats included. Names and values are
// percent-decoded and "+" stands for a blank; a parameter without "=" has an
// empty value, and one with an empty name is left out.
QueryParameters parse_query(std::string_view query);

// The query of a request target ("/path?a=1" gives "a=1"; "" without "?").
std::string_view query_of_target(std::string_view target);

}  // namespace orindel
