#pragma once
// Decoding an HTTP reply body as text the way browsers do: the charset
// parameter of Content-Type picks the encoding by its WHATWG label (UTF-8
// when absent or unknown), a leading byte-order mark overrides it and is
// removed, and malformed sequences become U+FFFD. The result is UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::hardware::okc {

// The encoding a label names, by its canonical WHATWG name ("windows-1254"
// for "ISO-8859-9"), or none for a label the standard does not define.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The charset parameter of a Content-Type value, or none when the value is
// not a valid media type, has no charset, or holds characters other than tab
// and visible ASCII.
std::optional<std::string> content_type_charset(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

}  // namespace pelvaro::hardware::okc
