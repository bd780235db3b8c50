/*
 * Builds the answers routes give, pairing each body with its status and content type. Errors pass
 * through one chain: an error object, serialized by the JSON overload, becomes the response.
 */
#include "http_api/api_response.hpp"

#include "http_api/queries/api_pool.hpp"

namespace pelvaro::http_api {

// The text is sent as given, so it must already be valid JSON.
ApiResponse json_response(int status, std::string json_text) {
  return ApiResponse{status, std::move(json_text), std::string(kJsonContentType)};
}

ApiResponse json_response(int status, const json::ObjectBuilder& value) { return json_response(status, value.to_json()); }

ApiResponse text_response(int status, std::string body) {
  return ApiResponse{status, std::move(body), std::string(kTextContentType)};
}

// Clears the content type too, which would otherwise default to JSON.
ApiResponse empty_response(int status) { return ApiResponse{status, {}, {}}; }

json::ObjectBuilder error_object(std::string_view error, std::string_view message) {
  json::ObjectBuilder o;
  o.set("error", error);
  o.set("message", message);
  return o;
}

ApiResponse error_response(int status, std::string_view error, std::string_view message) {
  return json_response(status, error_object(error, message));
}

ApiResponse db_error_response(const db::DbError& error) {
  // Busy is tested first, since every other database error becomes a 500.
  if (is_api_busy(error)) return error_response(503, "Service Unavailable", error.message);
  return error_response(500, "Internal Database Error", error.display());
}

}  // namespace pelvaro::http_api
