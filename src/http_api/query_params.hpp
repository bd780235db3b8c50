#pragma once
// Reading a route's query-string parameters from the raw request target as
// form-encoded pairs (percent escapes decoded, "+" read as a space); a key
// given twice, or a value that does not read as the parameter's kind, is
// refused with 400 "Failed to deserialize query string: {reason}".
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "http_api/api_response.hpp"
#include "http_api/http_server.hpp"

namespace pelvaro::http_api {

using QueryResult = std::expected<std::optional<std::string>, ApiResponse>;

ApiResponse query_string_refusal(std::string_view reason);

// The value of one hexadecimal digit, -1 for any other character.
int hex_digit(char c);

// The value of `key`, none when absent; a repeated key is refused.
[[nodiscard]] QueryResult query_text(const HttpRequest& req, std::string_view key);

}  // namespace pelvaro::http_api

namespace pelvaro::http_api {

using QueryBool = std::expected<std::optional<bool>, ApiResponse>;
using QueryU64 = std::expected<std::optional<std::uint64_t>, ApiResponse>;
using QueryI64 = std::expected<std::optional<std::int64_t>, ApiResponse>;

// Exactly "true" or "false".
[[nodiscard]] QueryBool query_bool(const HttpRequest& req, std::string_view key);
// Decimal digits after an optional "+", within 64 bits without sign.
[[nodiscard]] QueryU64 query_u64(const HttpRequest& req, std::string_view key);
// Decimal digits after an optional "+" or "-", within signed 64 bits.
[[nodiscard]] QueryI64 query_i64(const HttpRequest& req, std::string_view key);

}  // namespace pelvaro::http_api
