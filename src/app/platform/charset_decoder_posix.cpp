/*
 * Decodes bytes through an ICU converter opened by the lower-cased charset name. The bytes go to
 * UTF-16 with a callback that writes U+FFFD for each undecodable sequence, then the UTF-16 goes to
 * UTF-8. Any ICU failure, an unknown name or a UTF-8 converter gives nothing.
 */
#include "app/platform/charset_decoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <memory>

#include "app/platform/text.h"

namespace orindel::charset {

namespace {

// ICU's own substitute is U+001A for some charsets; the program replaces
// undecodable bytes with U+FFFD everywhere.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                      UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    static const UChar replacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    // Clears the error status that called the callback, so the substitute can be written and
    // conversion goes on.
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

}  // namespace

std::optional<std::string> decode_replacing(std::string_view bytes, std::string_view charset) {
    const std::string name = text::ascii_lower(charset);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(name.c_str(), &status), ucnv_close);
    // A UTF-8 converter is refused, so the caller, which handles UTF-8 itself, gets nothing.
    if (!converter || U_FAILURE(status) || ucnv_getType(converter.get()) == UCNV_UTF8) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr, &status);
    auto length = static_cast<int32_t>(bytes.size());
    // There is room for two UTF-16 units per byte plus a terminator. Output that does not fit
    // makes ucnv_toUChars report a buffer overflow, and nothing is returned.
    std::u16string units(static_cast<std::size_t>(length) * 2 + 1, u'\0');
    int32_t unit_count = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                                       bytes.data(), length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // A UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair (two units) takes four,
    // so 3 × unit_count always fits.
    std::string out(static_cast<std::size_t>(unit_count) * 3, '\0');
    int32_t out_length = 0;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_length, units.data(), unit_count,
                       0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

}  // namespace orindel::charset
