#pragma once
// Decoding of charsets other than UTF-8 by the system's converter: ICU on
// POSIX systems, MultiByteToWideChar on Windows. text.h's decode_replacing()
// is the one caller; it handles UTF-8 and unknown names itself.
#include <optional>
#include <string>
#include <string_view>

namespace orindel::charset {

// `bytes` in the charset named `charset` (an IANA name such as "Shift_JIS",
// in any case) as UTF-8, with undecodable bytes replaced by U+FFFD; nothing
// when the converter does not know the name, takes it as UTF-8, or fails.
std::optional<std::string> decode_replacing(std::string_view bytes, std::string_view charset);

}  // namespace orindel::charset
