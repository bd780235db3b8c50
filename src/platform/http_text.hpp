#pragma once
// The texts of an HTTP answer, for the peers we talk to (the sync server,
// the snapshot server, the Android terminal): the status with its registered
// reason phrase, and the body decoded as text the way browsers do: the
// charset parameter of Content-Type picks the encoding by its WHATWG label
// (UTF-8 when absent or unknown), a leading byte-order mark overrides it and
// is removed, and malformed sequences become U+FFFD. The result is UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::platform {

// "Not Found" for 404; a code without a registered phrase: "<unknown status code>".
std::string_view reason_phrase(long code);
// "404 Not Found"; a code without a registered phrase: "599 <unknown status code>".
std::string status_with_reason(long code);


// The encoding a label names, by its canonical WHATWG name ("windows-1254"
// for "ISO-8859-9"), or none for a label the standard does not define.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// A Content-Type value read as a media type: type and subtype in lower case,
// and the charset parameter when there is one. None when the value is not a
// valid media type or holds characters other than tab and visible ASCII.
struct MediaType {
  std::string type;
  std::string subtype;
  std::optional<std::string> charset;
};
std::optional<MediaType> parse_media_type(std::string_view content_type);

// The charset parameter of a Content-Type value, or none when the value is
// not a valid media type, has no charset, or holds characters other than tab
// and visible ASCII.
std::optional<std::string> content_type_charset(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

// The wait a Retry-After value asks for, in seconds from `now_unix`: its
// delay-seconds ("120"), or the time until its HTTP date ("Sun, 06 Nov 1994
// 08:49:37 GMT"; 0 for a date already past). None for any other text.
std::optional<std::int64_t> retry_after_seconds(std::string_view value, std::int64_t now_unix);

// The Unix seconds of an HTTP date (IMF-fixdate, blanks around it allowed),
// or none for any other text.
std::optional<std::int64_t> http_date_seconds(std::string_view value);

}  // namespace pelvaro::platform
