#pragma once
// The text of an HTTP answer that refused a push: the status with its
// registered reason phrase, and the body decoded to UTF-8.
#include <string>
#include <string_view>

namespace pelvaro::sync {

// "404 Not Found"; a code without a registered phrase: "599 <unknown status code>".
std::string status_with_reason(long code);

// The body as UTF-8: a byte-order mark (removed) picks UTF-8 or UTF-16,
// else the charset parameter of the Content-Type, else UTF-8. Invalid byte
// sequences become U+FFFD.
std::string decode_body(std::string_view body, std::string_view content_type);

// At most `max_bytes`, cut before an incomplete UTF-8 character.
std::string cut_utf8(std::string text, std::size_t max_bytes);

}  // namespace pelvaro::sync
