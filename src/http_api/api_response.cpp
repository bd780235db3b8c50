#include "http_api/api_response.hpp"

namespace pelvaro::http_api {

ApiResponse json_response(int status, std::string json_text) {
  return ApiResponse{status, std::move(json_text), std::string(kJsonContentType)};
}

ApiResponse json_response(int status, const json::ObjectBuilder& value) { return json_response(status, value.to_json()); }

ApiResponse text_response(int status, std::string body) {
  return ApiResponse{status, std::move(body), std::string(kTextContentType)};
}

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
  return error_response(500, "Internal Database Error", error.display());
}

}  // namespace pelvaro::http_api
