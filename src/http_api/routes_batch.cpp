/*
 * Answers stock questions about many products of one warehouse, asked either by query string or by
 * JSON body. Both handlers turn their input into the same BatchStockRequest and hand it to one
 * shared function, which drops repeats, enforces the identifier limit and runs the lookup on a
 * pooled connection. The JSON side also works out which key or element was at fault when a body
 * parses but does not fit the payload.
 */
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <type_traits>

#include <fmt/format.h>

#include "db/try.hpp"
#include "http_api/access_checks.hpp"
#include "http_api/queries/api_batch_stock.hpp"
#include "http_api/queries/api_pool.hpp"
#include "http_api/queries/api_warehouse_queries.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "json/types/batch_stock_types.hpp"
#include "platform/http_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

// "application/json" or another application type with the suffix "+json",
// parameters such as a charset allowed.
bool is_json_content_type(const std::string* value) {
  // A request without the header is treated as not JSON, which the POST handler answers with 415.
  if (value == nullptr) return false;
  const auto media = platform::parse_media_type(*value);
  if (!media || media->type != "application") return false;
  // The length test asks for something before the suffix: "vnd.api+json" passes, while a bare
  // "+json" is exactly 5 characters and fails.
  return media->subtype == "json" || (media->subtype.size() > 5 && media->subtype.ends_with("+json"));
}

// Where a body that is JSON but no BatchRequestPayload goes wrong: the key, or
// the key and the element position ("barcodes[2]"); empty when the fault is
// not inside one value (a repeated key, a body of the wrong shape). The keys
// and their kinds are the payload's own descriptor's.
std::string failing_path(const json::Value& doc) {
  // Tests one value against its field's declared kind and returns the path of the fault, or none
  // when it fits.
  auto value_path = [](const auto& field, const json::Value& v, const std::string& name) -> std::optional<std::string> {
    using M = typename std::remove_cvref_t<decltype(field)>::member_type;  // std::optional of the kind
    using Kind = typename M::value_type;
    // The payload's fields are optional, so null counts as a fitting value for each kind.
    if (v.is_null()) return std::nullopt;
    if constexpr (std::is_same_v<Kind, bool>) {
      if (!v.is_bool()) return name;
    } else if constexpr (std::is_same_v<Kind, std::string>) {
      if (!v.is_string()) return name;
    } else {
      // Kinds other than bool and string are taken to be lists of strings. A payload field of a
      // new kind needs its own branch before this one. For "barcodes" holding ["a", 5] the result
      // is "barcodes[1]".
      if (!v.is_array()) return name;
      const auto& items = v.as_array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_string()) return name + "[" + std::to_string(i) + "]";
      }
    }
    return std::nullopt;
  };
  // The fault of the value under `key` (or at position `index`), if it is
  // one of the payload's fields.
  auto field_path = [&](std::string_view key, std::size_t index, const json::Value& v,
                        const std::string& name) -> std::optional<std::string> {
    // The fold visits the descriptor's fields in order while `at` counts their positions. A field
    // is picked by key or by position, and once `out` is set the later fields leave it alone.
    std::optional<std::string> out;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... field) {
          ((out = (!out && (field.key == key || at == index)) ? value_path(field, v, name) : out, ++at), ...);
        },
        json::Record<BatchRequestPayload>::fields);
    return out;
  };
  constexpr std::size_t kFields = std::tuple_size_v<std::remove_cvref_t<decltype(json::Record<BatchRequestPayload>::fields)>>;
  // The largest size_t equals no field position, so a search by key cannot also hit by index.
  constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  auto is_key = [](std::string_view key) {
    return std::apply([&](const auto&... field) { return ((field.key == key) || ...); },
                      json::Record<BatchRequestPayload>::fields);
  };
  if (doc.is_object()) {
    std::set<std::string_view> seen;
    for (const auto& m : doc.as_object()) {
      // Keys outside the payload are passed over, so the path does not name them.
      if (!is_key(m.key)) continue;
      // The second sight of a key gives the empty path, because the fault then lies in the object
      // and not in one value.
      if (!seen.insert(m.key).second) return {};
      if (auto p = field_path(m.key, kNoIndex, m.value, m.key)) return *p;
    }
  } else if (doc.is_array()) {
    const auto& items = doc.as_array();
    // An array body is matched by position: element 0 against the first field, and so on. Elements
    // beyond the field count are not examined.
    for (std::size_t i = 0; i < items.size() && i < kFields; ++i) {
      if (auto p = field_path({}, i, items[i], "[" + std::to_string(i) + "]")) return *p;
    }
  }
  return {};
}

// An absent list and a list of blank strings both come out empty.
std::vector<std::string> trimmed_list(const std::optional<std::vector<std::string>>& items) {
  std::vector<std::string> out;
  if (!items) return out;
  out.reserve(items->size());
  for (const auto& s : *items) {
    std::string t = platform::trim(s);
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

// Each identifier once, in the order first asked.
void keep_distinct(std::vector<std::string>& items) {
  // Works in two passes because `seen` holds views into the strings, which must not be moved while
  // the set is in use. The first pass only marks first sightings, the set then goes out of scope,
  // and the second pass moves the marked strings. "a", "b", "a" is marked true, true, false and
  // leaves "a", "b".
  std::vector<bool> first(items.size(), false);
  {
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < items.size(); ++i) first[i] = seen.insert(items[i]).second;
  }
  std::vector<std::string> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (first[i]) out.push_back(std::move(items[i]));
  }
  items = std::move(out);
}

ApiResponse too_large_answer_response() {
  return error_response(413, "Payload Too Large",
                        fmt::format("Toplu stok yanıtı {} MB sınırını aşıyor; lütfen daha az ürün sorun.",
                                    kMaxBatchAnswerBytes / (1024 * 1024)));
}

// Resolving the warehouse and looking up the products share one leased connection. An unknown
// warehouse and an oversized answer are returned as successful results that carry a 404 or 413, so
// the error side is left to database failures.
[[nodiscard]] db::DbResult<ApiResponse> api_pooled_stock_batch(ApiReads& reads, const BatchStockRequest& request) {
  return api_pooled_lease(reads, [&](ApiConnection& conn) -> db::DbResult<ApiResponse> {
    auto warehouse = TRY(queries::resolve_warehouse_id(conn.get(), request.warehouse_id));
    if (!warehouse) return stock_warehouse_not_found_response(request.warehouse_id);
    auto body = TRY(batch_lookup_warehouse_products(conn.get(), *warehouse, request.barcodes, request.product_codes,
                                                    request.only_qty, request.fields));
    if (!body) return too_large_answer_response();
    return json_response(200, std::move(*body));
  });
}

ApiResponse answer(const LocalApiState& state, BatchStockRequest request) {
  keep_distinct(request.barcodes);
  keep_distinct(request.product_codes);
  // Counted after repeats are dropped within each list, but the two lists are not compared with
  // each other. Barcodes "1", "1", "2" with product code "2" count as 2 + 1 = 3.
  if (const std::size_t asked = request.barcodes.size() + request.product_codes.size(); asked > kMaxBatchIdentifiers) {
    return error_response(413, "Payload Too Large",
                          fmt::format("Bir toplu sorguda en fazla {} barkod veya ürün kodu sorulabilir; {} gönderildi.",
                                      kMaxBatchIdentifiers, asked));
  }
  auto outcome = api_pooled_stock_batch(*state.reads, request);
  if (!outcome) return db_error_response(outcome.error());
  return std::move(*outcome);
}

}  // namespace

// "a, ,b," gives "a" and "b": the blank piece and the empty rest after the last comma are both
// dropped.
std::vector<std::string> split_comma_list(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const auto comma = text.find(',');
    std::string piece = platform::trim(text.substr(0, comma));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// The checks run from the outside in: content type (415), reading the body (413 or 400), JSON
// syntax (400), payload shape (422), then the handler's access check. The first failure decides
// the answer.
ApiResponse http_batch_stock_post(const LocalApiState& state, const RouteRequest& req) {
  if (!is_json_content_type(find_header(req.http.headers, "content-type"))) {
    return text_response(415, "Expected request with `Content-Type: application/json`");
  }
  auto body = req.http.body();
  if (!body) {
    return text_response(body.error().too_large ? 413 : 400,
                         "Failed to buffer the request body: " + body.error().reason);
  }
  auto doc = json::parse(*body, json::MemberOrder::Text);
  if (!doc) {
    return text_response(400, "Failed to parse the request body as JSON: " + doc.error().reason +
                                  json::position_suffix(*body, doc.error().consumed));
  }
  BatchRequestPayload payload;
  if (auto read = json::Codec<BatchRequestPayload>::read(*doc, payload); !read) {
    // Run only after the codec has refused the document. An empty path leaves just the codec's
    // reason and the position in the message.
    const std::string path = failing_path(*doc);
    return text_response(422, "Failed to deserialize the JSON body into the target type: " +
                                  (path.empty() ? std::string() : path + ": ") + read.error().reason +
                                  json::position_suffix(*body, read.error().consumed));
  }
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;

  BatchStockRequest request;
  request.warehouse_id = req.params.at(0);
  request.barcodes = trimmed_list(payload.barcodes);
  request.product_codes = trimmed_list(payload.product_codes);
  // Here `codes` adds to `product_codes`, and repeats between the two are dropped later in
  // answer(). The GET form instead picks one of them.
  for (auto& code : trimmed_list(payload.codes)) request.product_codes.push_back(std::move(code));
  request.fields = std::move(payload.fields);
  request.only_qty = payload.only_qty.value_or(false);
  return answer(state, std::move(request));
}

ApiResponse http_batch_stock_get(const LocalApiState& state, const RouteRequest& req) {
  auto barcodes = query_text(req.http, "barcodes");
  if (!barcodes) return barcodes.error();
  auto codes = query_text(req.http, "codes");
  if (!codes) return codes.error();
  auto product_codes = query_text(req.http, "product_codes");
  if (!product_codes) return product_codes.error();
  auto only_qty = query_text(req.http, "only_qty");
  if (!only_qty) return only_qty.error();
  auto fields = query_text(req.http, "fields");
  if (!fields) return fields.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;

  BatchStockRequest request;
  request.warehouse_id = req.params.at(0);
  if (*barcodes) request.barcodes = split_comma_list(**barcodes);
  // A given `codes` hides `product_codes` completely, even when it yields no pieces, as with
  // "codes=,".
  if (*codes) {
    request.product_codes = split_comma_list(**codes);
  } else if (*product_codes) {
    request.product_codes = split_comma_list(**product_codes);
  }
  request.fields = std::move(*fields);
  // Fetched as text and not through query_bool, so an odd value means false instead of a 400.
  request.only_qty = read_lenient_flag(*only_qty);
  return answer(state, std::move(request));
}

}  // namespace pelvaro::http_api
