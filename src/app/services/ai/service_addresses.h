#pragma once
// The base addresses of the two AI services, kept in this one place.
//
// config.ini may point either service elsewhere with the key base_url in its
// section (GEMINI or OPENAI): a local model server that speaks the same API,
// or a stand-in in tests. Only https is accepted, and plain http only to a
// loopback host, so an API key never crosses a network unencrypted.
#include <string>
#include <string_view>

namespace orindel {

inline constexpr std::string_view GEMINI_API_BASE_URL = "https://generativelanguage.googleapis.com";
inline constexpr std::string_view OPENAI_API_BASE_URL = "https://api.openai.com";

// The base address to use: the override of config.ini when it holds a
// non-empty one, else the constant. Throws std::invalid_argument for an
// override that is not accepted.
std::string gemini_api_base_url();
std::string openai_api_base_url();

// `url` without trailing "/" when it is an accepted base address: https, or
// http to localhost, 127.0.0.0/8 or [::1]; no query, fragment or user name.
// Otherwise throws std::invalid_argument saying why (without the address,
// which might hold a secret).
std::string checked_base_url(std::string_view url);

// Whether an accepted base address names a loopback host. A model server on
// this machine needs no API key, so a review may go there without one.
bool is_loopback_base_url(std::string_view base_url);

// The address of the method `path` (such as "/v1/chat/completions") under
// `base_url`. Local servers that speak a service's API document their address
// with the version already at the end ("http://127.0.0.1:11434/v1"); when
// the base ends with the first segment of `path`, that segment is not
// repeated, so both ways of writing the base reach the same method.
std::string api_address(std::string_view base_url, std::string_view path);

}  // namespace orindel
