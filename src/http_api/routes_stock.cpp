/*
 * Answers stock questions about one warehouse: a lookup by barcode, code or search term, and a
 * direct fetch of one product by a path identifier. The handlers check access and prepare the
 * input, then a pooled helper resolves the warehouse first and runs the product query on the same
 * leased connection. A product that is not found is a normal 200 answer, while an unknown
 * warehouse is a 404. The lenient flag readers and the warehouse refusal are outside the unnamed
 * namespace, so other sources can call them too.
 */
#include "db/try.hpp"
#include "http_api/access_checks.hpp"
#include "http_api/queries/api_pool.hpp"
#include "http_api/queries/api_stock_queries.hpp"
#include "http_api/queries/api_warehouse_queries.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

struct StockLookupRequest {
  std::string warehouse_id;  // as it came in the path
  std::optional<std::string> barcode;
  std::optional<std::string> code;
  std::optional<std::string> term;
  bool only_qty = false;
  std::optional<std::string> fields;
};


// The found/not-found bodies share their last key.
ApiResponse not_found_body(const std::string& warehouse_id) {
  json::ObjectBuilder body;
  // Absence is an answer here, not an error: the client gets a zero quantity and the resolved
  // warehouse ID with status 200.
  body.set("found", false);
  body.set("quantity", 0.0);
  body.set("warehouse_id", warehouse_id);
  return json_response(200, body);
}

ApiResponse found_body(const queries::WarehouseProductRow& item, const std::string& warehouse_id,
                       const std::optional<std::string>& fields) {
  std::set<std::string, std::less<>> keep;
  const std::set<std::string, std::less<>>* filter = nullptr;
  if (fields) {
    keep = product_field_set(*fields);
    // A field list that yields no names leaves the pointer null, so the item is rendered as if no
    // list had been sent. The pointer refers to the local set, which has to live until the body is
    // built.
    if (!keep.empty()) filter = &keep;
  }
  json::ObjectBuilder body;
  body.set("found", true);
  body.set_raw("product", warehouse_product_item_json(item, filter));
  body.set("warehouse_id", warehouse_id);
  return json_response(200, body);
}

[[nodiscard]] db::DbResult<ApiResponse> api_pooled_warehouse_stock(ApiReads& reads, const StockLookupRequest& request) {
  return api_pooled_lease(reads, [&](ApiConnection& conn) -> db::DbResult<ApiResponse> {
    // Resolved before the parameters are looked at, so an unknown warehouse gives 404 even when no
    // search parameter was sent.
    auto warehouse = TRY(queries::resolve_warehouse_id(conn.get(), request.warehouse_id));
    if (!warehouse) return stock_warehouse_not_found_response(request.warehouse_id);
    // Barcode and code win over the search term: with barcode=123 and q=milk only the product
    // lookup runs, and a miss does not fall back to the search.
    if (request.barcode || request.code) {
      auto item = TRY(queries::find_warehouse_product(conn.get(), *warehouse, request.barcode, request.code));
      if (!item) return not_found_body(*warehouse);
      // The short form repeats the barcode or code that was asked for and has no "found" key; a
      // miss has already been answered above with the full not-found body.
      if (request.only_qty) {
        json::ObjectBuilder body;
        if (request.barcode) body.set("barcode", *request.barcode);
        if (request.code) body.set("code", *request.code);
        body.set("quantity", item->quantity);
        body.set("warehouse_id", *warehouse);
        return json_response(200, body);
      }
      return found_body(*item, *warehouse, request.fields);
    }
    if (request.term) {
      auto hits = TRY(queries::search_warehouse_products(conn.get(), *warehouse, *request.term));
      json::ObjectBuilder body;
      body.set("count", static_cast<std::uint64_t>(hits.size()));
      body.set_raw("items", json_array(hits, warehouse_product_brief_to_json));
      body.set("warehouse_id", *warehouse);
      return json_response(200, body);
    }
    return error_response(400, "Missing Query Parameters",
                          "Lütfen sorgulama için 'barcode', 'code', 'name' veya 'q' parametrelerinden en az birini "
                          "belirtiniz.");
  });
}

[[nodiscard]] db::DbResult<ApiResponse> api_pooled_warehouse_product(ApiReads& reads, const std::string& warehouse_id,
                                                       const std::string& identifier) {
  return api_pooled_lease(reads, [&](ApiConnection& conn) -> db::DbResult<ApiResponse> {
    auto warehouse = TRY(queries::resolve_warehouse_id(conn.get(), warehouse_id));
    if (!warehouse) return stock_warehouse_not_found_response(warehouse_id);
    // The path does not say which kind of identifier it holds, so the same text is passed both as
    // barcode and as code.
    auto item = TRY(queries::find_warehouse_product(conn.get(), *warehouse, identifier, identifier));
    if (!item) return not_found_body(*warehouse);
    return found_body(*item, *warehouse, std::nullopt);
  });
}

}  // namespace

// Accepts the boolean true, the unsigned number 1, and the strings "1", "yes" and "true" in any
// letter case. Everything else is false without an error, including a null pointer, the number 2
// and a string with spaces around it.
bool read_lenient_flag(const json::Value* value) {
  if (value == nullptr) return false;
  switch (value->kind()) {
    case json::Value::Kind::Bool:
      return value->as_bool();
    case json::Value::Kind::UInt:
      return value->as_uint() == 1;
    case json::Value::Kind::String: {
      const std::string lower = platform::to_lower(value->as_string());
      return lower == "1" || lower == "yes" || lower == "true";
    }
    default:
      return false;
  }
}

bool read_lenient_flag(const std::optional<std::string>& query_value) {
  if (!query_value) return false;
  // Query text is wrapped as a JSON string so that both overloads share one rule: "YES" is lowered
  // to "yes" and gives true, "2" gives false.
  const json::Value text = json::Value::string(*query_value);
  return read_lenient_flag(&text);
}

// Repeats the identifier as it was requested, since no resolved ID exists at this point.
ApiResponse stock_warehouse_not_found_response(std::string_view warehouse_id) {
  json::ObjectBuilder body;
  body.set("error", "Warehouse Not Found");
  body.set("message", "Belirtilen depo ID yerel veritabanında bulunamadı.");
  body.set("warehouse_id", warehouse_id);
  return json_response(404, body);
}

ApiResponse http_warehouse_stock_lookup(const LocalApiState& state, const RouteRequest& req) {
  auto barcode = query_text(req.http, "barcode");
  if (!barcode) return barcode.error();
  auto code = query_text(req.http, "code");
  if (!code) return code.error();
  auto name = query_text(req.http, "name");
  if (!name) return name.error();
  auto q = query_text(req.http, "q");
  if (!q) return q.error();
  auto only_qty = query_text(req.http, "only_qty");
  if (!only_qty) return only_qty.error();
  auto fields = query_text(req.http, "fields");
  if (!fields) return fields.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;

  StockLookupRequest request;
  request.warehouse_id = req.params.at(0);
  request.barcode = platform::trimmed_or_none(*barcode);
  request.code = platform::trimmed_or_none(*code);
  // A q that is present takes precedence; name is read only when q is absent.
  request.term = platform::trimmed_or_none(*q ? *q : *name);
  // Read as text and not as a strict boolean, so an unknown word means false instead of an error
  // response.
  request.only_qty = read_lenient_flag(*only_qty);
  request.fields = std::move(*fields);
  auto answer = api_pooled_warehouse_stock(*state.reads, request);
  if (!answer) return db_error_response(answer.error());
  return std::move(*answer);
}

ApiResponse http_get_warehouse_product(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  const std::string identifier = platform::trim(req.params.at(1));
  auto answer = api_pooled_warehouse_product(*state.reads, req.params.at(0), identifier);
  if (!answer) return db_error_response(answer.error());
  return std::move(*answer);
}

}  // namespace pelvaro::http_api
