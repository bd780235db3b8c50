#include "http_api/api_response.hpp"

namespace pelvaro::http_api {

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ApiResponse json_response(int status, const nlohmann::json& value) {
  return ApiResponse{status, compact_json(value), std::string(kJsonContentType)};
}

ApiResponse text_response(int status, std::string body) {
  return ApiResponse{status, std::move(body), std::string(kTextContentType)};
}

ApiResponse empty_response(int status) { return ApiResponse{status, {}, {}}; }

nlohmann::json error_object(std::string_view error, std::string_view message) {
  nlohmann::json o = nlohmann::json::object();
  o["error"] = std::string(error);
  o["message"] = std::string(message);
  return o;
}

ApiResponse error_response(int status, std::string_view error, std::string_view message) {
  return json_response(status, error_object(error, message));
}

ApiResponse db_error_response(const db::DbError& error) {
  return error_response(500, "Internal Database Error", error.display());
}

}  // namespace pelvaro::http_api
