#include "http_api/queries/api_stock_queries.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "http_api/queries/search_pattern.hpp"
#include "platform/civil_time.hpp"
#include "platform/text.hpp"
#include "http_api/queries/row_fallbacks.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kFindSql = R"(SELECT p.id,
       p.code as product_code,
       (SELECT b.barcode FROM barcodes b WHERE b.variant_id = p.id LIMIT 1) as barcode,
       p.name,
       c.name as category_name,
       u.code as unit_code,
       p.vat_rate,
       p.purchase_price,
       p.sale_price,
       p.min_stock_level,
       COALESCE(ws.quantity, 0.0) as quantity,
       COALESCE(p.updated_at, ws.updated_at, p.created_at) as updated_at
FROM products p
LEFT JOIN categories c ON p.category_id = c.id
LEFT JOIN units u ON p.unit_id = u.id
LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND ws.warehouse_id = ?1
WHERE p.is_active = 1 AND (
    (?2 IS NOT NULL AND p.id IN (SELECT variant_id FROM barcodes WHERE barcode = ?2))
    OR
    (?3 IS NOT NULL AND p.code = ?3)
)
LIMIT 1)";

constexpr std::string_view kSearchSql = R"(SELECT p.id,
       (SELECT b.barcode FROM barcodes b WHERE b.variant_id = p.id LIMIT 1) as barcode,
       p.name,
       p.sale_price,
       COALESCE(ws.quantity, 0.0) as quantity
FROM products p
LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND ws.warehouse_id = ?1
WHERE p.is_active = 1 AND (turkish_lower(p.name) LIKE ?2 OR turkish_lower(p.code) LIKE ?2)
ORDER BY p.name ASC
LIMIT 100)";



}  // namespace

std::string_view stock_status(double quantity, double min_stock_level) {
  if (quantity > min_stock_level) return "IN_STOCK";
  if (quantity > 0.0) return "CRITICAL_STOCK";
  return "OUT_OF_STOCK";
}

std::string format_rfc3339_timestamp(std::int64_t unix_seconds) {
  if (unix_seconds <= 0) return "1970-01-01T00:00:00Z";
  const std::int64_t second_of_day = unix_seconds % 86400;
  return fmt::format("{}T{:02}:{:02}:{:02}Z", platform::date_text(platform::utc_date_of(unix_seconds)), second_of_day / 3600,
                     (second_of_day % 3600) / 60, second_of_day % 60);
}

std::set<std::string, std::less<>> product_field_set(std::string_view fields) {
  std::set<std::string, std::less<>> out;
  while (true) {
    const auto comma = fields.find(',');
    std::string piece = platform::trim(fields.substr(0, comma));
    if (!piece.empty()) out.insert(std::move(piece));
    if (comma == std::string_view::npos) break;
    fields.remove_prefix(comma + 1);
  }
  return out;
}

void write_warehouse_product_item(json::Writer& w, const WarehouseProductItem& item,
                                  const std::set<std::string, std::less<>>* keep) {
  // Keys in ascending byte order, as every object of the API.
  auto put = [&](std::string_view key, const auto& value) {
    if (keep && !keep->contains(key)) return;
    w.member(key, value);
  };
  w.begin_object();
  put("barcode", item.barcode);
  put("buy_price", item.buy_price);
  put("category", item.category);
  put("id", item.id);
  put("name", item.name);
  put("product_code", item.product_code);
  put("quantity", item.quantity);
  put("sale_price", item.sale_price);
  put("status", item.status);
  put("unit", item.unit);
  put("updated_at", item.updated_at);
  put("vat_rate", item.vat_rate);
  w.end_object();
}

std::string warehouse_product_item_json(const WarehouseProductItem& item,
                                        const std::set<std::string, std::less<>>* keep) {
  json::Writer w;
  write_warehouse_product_item(w, item, keep);
  return std::move(w).take();
}

json::ObjectBuilder warehouse_product_brief_to_json(const WarehouseProductBrief& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("barcode", item.barcode);
  o.set("name", item.name);
  o.set("sale_price", item.sale_price);
  o.set("quantity", item.quantity);
  return o;
}

db::DbResult<void> map_stock_columns(const queries::Row& r, WarehouseProductItem& item) {
  item.name = TRY(r.text(3));
  item.category = TRY(r.opt_text(4));
  item.unit = or_value(r.text(5), std::string("ADET"));
  auto vat = r.integer(6);
  item.vat_rate = vat ? static_cast<double>(*vat) / 100.0 : 10.0;
  item.buy_price = lira_or_zero(r.integer(7));
  item.sale_price = lira_or_zero(r.integer(8));
  const double minimum = or_value(r.real(9), 0.0);
  item.quantity = or_value(r.real(10), 0.0);
  item.status = std::string(stock_status(item.quantity, minimum));
  item.updated_at = format_rfc3339_timestamp(or_value(r.integer(11), std::int64_t{0}));
  return {};
}

db::DbResult<std::optional<WarehouseProductItem>> find_warehouse_product_item(
    db::Connection& conn, const std::string& warehouse_id, const std::optional<std::string>& barcode,
    const std::optional<std::string>& product_code) {
  auto stmt = TRY(conn.prepare_cached(kFindSql));
  TRY_VOID(queries::bind_values(stmt, warehouse_id, barcode, product_code));
  const bool has = TRY(stmt.step());
  if (!has) return std::optional<WarehouseProductItem>{};
  queries::Row r(stmt);
  WarehouseProductItem item;
  item.id = TRY(r.text(0));
  item.product_code = TRY(r.text(1));
  item.barcode = TRY(r.opt_text(2));
  if (!item.barcode && barcode) item.barcode = *barcode;
  TRY_VOID(map_stock_columns(r, item));
  return std::optional<WarehouseProductItem>(std::move(item));
}

db::DbResult<std::vector<WarehouseProductBrief>> search_warehouse_products(db::Connection& conn,
                                                                           const std::string& warehouse_id,
                                                                           std::string_view term) {
  const std::string pattern = search_pattern(platform::trim(term));
  return queries::query_list(
      conn, kSearchSql,
      [](const queries::Row& r) -> db::DbResult<WarehouseProductBrief> {
        WarehouseProductBrief b;
        b.id = TRY(r.text(0));
        b.barcode = TRY(r.opt_text(1));
        b.name = TRY(r.text(2));
        b.sale_price = lira_or_zero(r.integer(3));
        b.quantity = or_value(r.real(4), 0.0);
        return b;
      },
      warehouse_id, pattern);
}

}  // namespace pelvaro::http_api
