/*
 * Reads single parameters from the query string of a request target. query_text finds and decodes
 * the value, and the typed readers build on it and parse the text. All of them keep three outcomes
 * apart: an absent parameter is an empty optional, a usable one is a value, and a bad one is a
 * ready 400 response in the error slot. Defaults are therefore left to the caller.
 */
#include "http_api/query_params.hpp"

#include <fmt/format.h>

#include <limits>

#include "platform/number_text.hpp"
#include "platform/text.hpp"
#include "db/try.hpp"

namespace pelvaro::http_api {

ApiResponse query_string_refusal(std::string_view reason) {
  return text_response(400, fmt::format("Failed to deserialize query string: {}", reason));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// Form decoding: "+" is a space, "%XY" a byte; a broken escape stays as is.
std::string form_decode(std::string_view s) {
  std::string out;
  // Decoding never lengthens the text, since an escape turns three characters into one, so this
  // single reservation is enough.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 &&
               hex_digit(s[i + 2]) >= 0) {
      // "%2B" gives 2 * 16 + 11 = 43, a plus sign. It goes straight to the output and is not
      // looked at again, so it does not become a space.
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

QueryResult query_text(const HttpRequest& req, std::string_view key) {
  std::string_view target = req.target;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return std::optional<std::string>{};
  std::string_view rest = target.substr(mark + 1);
  // A fragment is cut off before splitting, or it would become part of the last value.
  rest = rest.substr(0, rest.find('#'));
  std::optional<std::string> found;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    // Pairs are split while still encoded, so an escaped "&" or "=" stays inside its value.
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    // The name is decoded before the comparison, so "%71=x" also sets q.
    const std::string name = form_decode(pair.substr(0, eq));
    if (name != key) continue;
    // A key without "=" counts as present with an empty value, not as absent.
    std::string value = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
    if (found) return std::unexpected(query_string_refusal(fmt::format("duplicate field `{}`", key)));
    // The check has to follow decoding, because escapes can produce bytes that are not valid
    // UTF-8. Other parameters were skipped above, so their bad bytes do not fail this lookup.
    if (!platform::is_valid_utf8(value)) {
      return std::unexpected(query_string_refusal(fmt::format("{}: invalid UTF-8 in value", key)));
    }
    found = std::move(value);
  }
  return found;
}

}  // namespace pelvaro::http_api

namespace pelvaro::http_api {

namespace {

std::optional<std::uint64_t> parse_u64(std::string_view s) { return platform::read_decimal_u64(s); }

}  // namespace

QueryBool query_bool(const HttpRequest& req, std::string_view key) {
  auto text = TRY(query_text(req, key));
  if (!text) return std::optional<bool>{};
  // The match is exact: "True", "1" and an empty value are all refused.
  if (*text == "true") return std::optional<bool>(true);
  if (*text == "false") return std::optional<bool>(false);
  return std::unexpected(
      query_string_refusal(fmt::format("{}: invalid value `{}`, expected `true` or `false`", key, *text)));
}

QueryU64 query_u64(const HttpRequest& req, std::string_view key) {
  auto text = TRY(query_text(req, key));
  if (!text) return std::optional<std::uint64_t>{};
  auto v = parse_u64(*text);
  if (!v) {
    return std::unexpected(
        query_string_refusal(fmt::format("{}: invalid digit found in string `{}`, expected u64", key, *text)));
  }
  return std::optional<std::uint64_t>(*v);
}

QueryI64 query_i64(const HttpRequest& req, std::string_view key) {
  auto text = TRY(query_text(req, key));
  if (!text) return std::optional<std::int64_t>{};
  const auto v = platform::read_decimal(*text);
  if (!v) {
    return std::unexpected(
        query_string_refusal(fmt::format("{}: invalid digit found in string `{}`, expected i64", key, *text)));
  }
  const std::int64_t value = *v;
  return std::optional<std::int64_t>(value);
}

}  // namespace pelvaro::http_api
