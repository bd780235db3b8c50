/*
 * Derives the stock status of a warehouse product and writes the product as JSON, in full or cut
 * down to chosen keys. The key set parsed from a "fields" text is what the writer takes as its
 * filter.
 */
#include "http_api/queries/api_stock_queries.hpp"

#include <fmt/format.h>

#include "platform/civil_time.hpp"
#include "platform/money_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

// The order of the tests matters. With a minimum of 5, a quantity of 6 is in stock, while 5 and
// 0.5 are critical. The minimum is tested first, so with a negative minimum a quantity of 0 still
// counts as in stock.
std::string_view stock_status(double quantity, double min_stock_level) {
  if (quantity > min_stock_level) return "IN_STOCK";
  if (quantity > 0.0) return "CRITICAL_STOCK";
  return "OUT_OF_STOCK";
}

std::set<std::string, std::less<>> product_field_set(std::string_view fields) {
  std::set<std::string, std::less<>> out;
  while (true) {
    const auto comma = fields.find(',');
    std::string piece = platform::trim(fields.substr(0, comma));
    if (!piece.empty()) out.insert(std::move(piece));
    // The test comes after the insert so that the piece behind the last comma is kept too: "id,
    // ,name" gives id and name.
    if (comma == std::string_view::npos) break;
    fields.remove_prefix(comma + 1);
  }
  return out;
}

void write_warehouse_product_item(json::Writer& w, const queries::WarehouseProductRow& item,
                                  const std::set<std::string, std::less<>>* keep) {
  // Keys in ascending byte order, as every object of the API.
  auto put = [&](std::string_view key, const auto& value) {
    // A null filter keeps every key, but an empty set keeps none and leaves an empty object. A
    // name in the set that matches no key here has no effect.
    if (keep && !keep->contains(key)) return;
    w.member(key, value);
  };
  w.begin_object();
  put("barcode", item.barcode);
  put("buy_price", platform::lira_number(item.purchase_price));
  put("category", item.category);
  put("id", item.id);
  put("name", item.name);
  put("product_code", item.product_code);
  put("quantity", item.quantity);
  put("sale_price", platform::lira_number(item.sale_price));
  put("status", std::string(stock_status(item.quantity, item.min_stock_level)));
  put("unit", item.unit);
  put("updated_at", platform::format_utc_rfc3339(item.updated_at));
  put("vat_rate", platform::percent_number(item.vat_rate));
  w.end_object();
}

std::string warehouse_product_item_json(const queries::WarehouseProductRow& item,
                                        const std::set<std::string, std::less<>>* keep) {
  json::Writer w;
  write_warehouse_product_item(w, item, keep);
  return std::move(w).take();
}

json::ObjectBuilder warehouse_product_brief_to_json(const queries::WarehouseProductBriefRow& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("barcode", item.barcode);
  o.set("name", item.name);
  o.set("sale_price", platform::lira_number(item.sale_price));
  o.set("quantity", item.quantity);
  return o;
}

}  // namespace pelvaro::http_api
