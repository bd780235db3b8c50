#include "http_api/queries/api_batch_stock.hpp"

#include <unordered_map>

#include "db/try.hpp"
#include "http_api/queries/api_stock_queries.hpp"
#include "json/json.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::size_t kChunk = 400;

constexpr std::string_view kBarcodeSql = R"(SELECT b.barcode,
       p.id,
       p.code as product_code,
       p.name,
       c.name as category_name,
       u.code as unit_code,
       p.vat_rate,
       p.purchase_price,
       p.sale_price,
       p.min_stock_level,
       COALESCE(ws.quantity, 0.0) as quantity,
       COALESCE(p.updated_at, ws.updated_at, p.created_at) as updated_at
FROM barcodes b
JOIN products p ON b.variant_id = p.id
LEFT JOIN categories c ON p.category_id = c.id
LEFT JOIN units u ON p.unit_id = u.id
LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND ws.warehouse_id = ?1
WHERE p.is_active = 1 AND b.barcode IN ()";

constexpr std::string_view kCodeSql = R"(SELECT p.code,
       p.id,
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
WHERE p.is_active = 1 AND p.code IN ()";

enum class Pass { Barcode, Code };
using Table = std::unordered_map<std::string, WarehouseProductItem>;

[[nodiscard]] db::DbResult<WarehouseProductItem> map_row(const queries::Row& r, Pass pass) {
  WarehouseProductItem item;
  item.id = TRY(r.text(1));
  if (pass == Pass::Barcode) {
    item.barcode = TRY(r.text(0));
    item.product_code = TRY(r.text(2));
  } else {
    item.product_code = TRY(r.text(0));
    item.barcode = TRY(r.opt_text(2));
  }
  TRY_VOID(map_stock_columns(r, item));
  return item;
}

[[nodiscard]] db::DbResult<void> run_pass(db::Connection& conn, Pass pass, const std::string& warehouse_id,
                            const std::vector<std::string>& ids, Table& table) {
  const std::string_view head = pass == Pass::Barcode ? kBarcodeSql : kCodeSql;
  for (std::size_t first = 0; first < ids.size(); first += kChunk) {
    const std::size_t k = std::min(kChunk, ids.size() - first);
    std::string sql(head);
    sql.reserve(head.size() + 2 * k + 1);
    for (std::size_t i = 0; i < k; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    auto stmt = TRY(conn.prepare(sql));
    TRY_VOID(stmt.bind(1, warehouse_id));
    for (std::size_t i = 0; i < k; ++i) TRY_VOID(stmt.bind(static_cast<int>(i) + 2, ids[first + i]));
    while (TRY(stmt.step())) {
      queries::Row r(stmt);
      auto key = TRY(r.text(0));
      auto item = TRY(map_row(r, pass));  // an unreadable row fails the lookup, as a single one does
      table.insert_or_assign(std::move(key), std::move(item));
    }
  }
  return {};
}

void write_entry(json::Writer& w, const std::string& identifier, const Table& table, bool only_qty,
                 const std::set<std::string, std::less<>>* keep) {
  w.begin_object();
  auto hit = table.find(identifier);
  if (hit == table.end()) {
    w.member("found", false);
    w.member("identifier", identifier);
    w.member("quantity", 0.0);
  } else if (only_qty) {
    w.member("found", true);
    w.member("identifier", identifier);
    w.member("product_id", hit->second.id);
    w.member("quantity", hit->second.quantity);
  } else {
    w.member("found", true);
    w.member("identifier", identifier);
    w.key("product");
    write_warehouse_product_item(w, hit->second, keep);
  }
  w.end_object();
}

}  // namespace

db::DbResult<std::string> batch_lookup_warehouse_products(db::Connection& conn, const std::string& warehouse_id,
                                                          const std::vector<std::string>& barcodes,
                                                          const std::vector<std::string>& product_codes,
                                                          bool only_qty, const std::optional<std::string>& fields) {
  Table by_barcode, by_code;
  by_barcode.reserve(barcodes.size());
  by_code.reserve(product_codes.size());
  TRY_VOID(run_pass(conn, Pass::Barcode, warehouse_id, barcodes, by_barcode));
  TRY_VOID(run_pass(conn, Pass::Code, warehouse_id, product_codes, by_code));
  std::set<std::string, std::less<>> keep;
  if (fields) keep = product_field_set(*fields);
  const auto* filter = fields ? &keep : nullptr;

  json::Writer w;
  w.begin_object();
  w.key("results");
  w.begin_array();
  for (const auto& b : barcodes) write_entry(w, b, by_barcode, only_qty, filter);
  for (const auto& c : product_codes) write_entry(w, c, by_code, only_qty, filter);
  w.end_array();
  w.member("warehouse_id", warehouse_id);
  w.end_object();
  return std::move(w).take();
}

}  // namespace pelvaro::http_api
