#pragma once
// What a route answers: a status, a body and its content type. Bodies are
// compact JSON from our writer; objects put together in code use
// json::ObjectBuilder, so their keys come out in ascending byte order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.hpp"
#include "json/json.hpp"

namespace pelvaro::http_api {

inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";

struct ApiResponse {
  int status = 200;
  std::string body;
  std::string content_type{kJsonContentType};
};

ApiResponse json_response(int status, std::string json_text);
ApiResponse json_response(int status, const json::ObjectBuilder& value);
ApiResponse text_response(int status, std::string body);
ApiResponse empty_response(int status);

// {"error": ..., "message": ...}
json::ObjectBuilder error_object(std::string_view error, std::string_view message);
ApiResponse error_response(int status, std::string_view error, std::string_view message);

// 500 {"error":"Internal Database Error","message": the error's display text};
// 503 {"error":"Service Unavailable","message": why} when the API was busy or a
// statement ran past its time.
ApiResponse db_error_response(const db::DbError& error);

// A JSON array of the items, each written by to_object(item).
template <class Item, class ToObject>
std::string json_array(const std::vector<Item>& items, ToObject to_object) {
  json::Writer w;
  w.begin_array();
  for (const auto& item : items) to_object(item).write(w);
  w.end_array();
  return std::move(w).take();
}

// {"data": items, "total": their number}
template <class Item, class ToObject>
json::ObjectBuilder plain_list(const std::vector<Item>& items, ToObject to_object) {
  json::ObjectBuilder body;
  body.set_raw("data", json_array(items, to_object));
  body.set("total", static_cast<std::uint64_t>(items.size()));
  return body;
}

}  // namespace pelvaro::http_api
