#pragma once
// What a route answers: a status, a body and its content type. Bodies are
// compact JSON built from nlohmann's ordered-by-key objects, so every object
// comes out with its keys in ascending byte order.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "db/error.hpp"

namespace pelvaro::http_api {

inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";

struct ApiResponse {
  int status = 200;
  std::string body;
  std::string content_type{kJsonContentType};
};

// Compact JSON; text that is not valid UTF-8 is written with replacement
// characters instead of failing the response.
std::string compact_json(const nlohmann::json& value);

ApiResponse json_response(int status, const nlohmann::json& value);
ApiResponse text_response(int status, std::string body);
ApiResponse empty_response(int status);

// {"error": ..., "message": ...}
nlohmann::json error_object(std::string_view error, std::string_view message);
ApiResponse error_response(int status, std::string_view error, std::string_view message);

// 500 {"error":"Internal Database Error","message": the error's display text}
ApiResponse db_error_response(const db::DbError& error);

// Money is kept in kuruş and shown in lira.
inline double kurus_to_lira(std::int64_t kurus) { return static_cast<double>(kurus) / 100.0; }

// null when absent.
inline nlohmann::json opt_text(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace pelvaro::http_api
