/*
 * Builds and runs the stock reads of active products for one warehouse, whose id is bound as ?1 in
 * each statement. The single and the bulk lookup share the select list of stock_sql and the reader
 * warehouse_product_row, so a column added or moved in one must be changed in the other. The bulk
 * lookup puts the matched identifier in front, which shifts the product's columns by one. The name
 * search has a shorter statement and reader of its own.
 */
#include "queries/stock_lookup_queries.hpp"

#include <algorithm>

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/report_queries.hpp"
#include "queries/row_fallbacks.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {

namespace {

// Limits the parameters of one statement: 400 identifiers and the warehouse id make 401. A list of
// 900 is read as 400, 400 and 100.
constexpr std::size_t kChunk = 400;

// A subquery and not a join, so a product with several barcodes still gives one row, and one with
// none gives NULL.
constexpr std::string_view kFirstBarcode = "(SELECT b.barcode FROM barcodes b WHERE b.variant_id = p.id LIMIT 1)";

// SELECT [key,] the twelve columns FROM `from` with the product's category,
// unit and stock row in warehouse ?1, for active products meeting `condition`.
std::string stock_sql(std::string_view key, std::string_view barcode, std::string_view from,
                      std::string_view condition) {
  std::string sql = "SELECT ";
  sql += key;
  sql += "p.id, p.code, ";
  sql += barcode;
  sql += ", p.name, c.name, u.code, p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, "
         "COALESCE(ws.quantity, 0.0), COALESCE(p.updated_at, ws.updated_at, p.created_at) FROM ";
  sql += from;
  // The warehouse test belongs in the ON clause: in WHERE it would drop products without a stock
  // row there, which now come out with quantity 0. The text ends in AND, so a condition containing
  // OR must bring its own brackets.
  sql += " LEFT JOIN categories c ON p.category_id = c.id LEFT JOIN units u ON p.unit_id = u.id "
         "LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND ws.warehouse_id = ?1 WHERE p.is_active = 1 AND ";
  sql += condition;
  return sql;
}

}  // namespace

// All positions count from first: with first = 1 the quantity is read from column 11 and the time
// of change from column 12. A failed TRY gives up the row, while or_value hides the failure behind
// its default.
db::DbResult<WarehouseProductRow> warehouse_product_row(const Row& r, int first) {
  WarehouseProductRow p;
  p.id = TRY(r.text(first));
  p.product_code = TRY(r.text(first + 1));
  p.barcode = TRY(r.opt_text(first + 2));
  p.name = TRY(r.text(first + 3));
  p.category = TRY(r.opt_text(first + 4));
  p.unit = or_value(r.text(first + 5), std::string("ADET"));
  p.vat_rate = or_value(r.integer(first + 6), std::int64_t{1000});
  p.purchase_price = or_value(r.integer(first + 7), std::int64_t{0});
  p.sale_price = or_value(r.integer(first + 8), std::int64_t{0});
  p.min_stock_level = or_value(r.real(first + 9), 0.0);
  p.quantity = report_quantity(or_value(r.real(first + 10), 0.0));
  p.updated_at = or_value(r.integer(first + 11), std::int64_t{0});
  return p;
}

db::DbResult<std::optional<WarehouseProductRow>> find_warehouse_product(db::Connection& conn,
                                                                        const std::string& warehouse_id,
                                                                        const std::optional<std::string>& barcode,
                                                                        const std::optional<std::string>& product_code) {
  // Built on the first call and reused, so the cache sees the same text each time. A null ?2 or ?3
  // switches off its half of the OR; with both null nothing matches. The outer brackets keep
  // is_active = 1 applied to both halves.
  static const std::string sql =
      stock_sql("", kFirstBarcode, "products p",
                "((?2 IS NOT NULL AND p.id IN (SELECT variant_id FROM barcodes WHERE barcode = ?2)) OR "
                "(?3 IS NOT NULL AND p.code = ?3)) LIMIT 1");
  auto stmt = TRY(prepare_one_cached(conn, sql));
  TRY_VOID(bind_values(stmt, warehouse_id, barcode, product_code));
  // No row is a normal outcome here, so it becomes an empty optional and not the "no rows" error
  // that row_of would give.
  if (!TRY(stmt.step())) return std::optional<WarehouseProductRow>{};
  auto item = TRY(warehouse_product_row(Row(stmt)));
  if (!item.barcode && barcode) item.barcode = *barcode;
  return std::optional<WarehouseProductRow>(std::move(item));
}

db::DbResult<std::unordered_map<std::string, WarehouseProductRow>> find_warehouse_products(
    db::Connection& conn, const std::string& warehouse_id, const std::vector<std::string>& identifiers,
    ProductKey key) {
  // Both heads stop inside an open "IN (", which the loop below completes for each chunk.
  static const std::string by_barcode =
      stock_sql("b.barcode, ", "b.barcode", "barcodes b JOIN products p ON b.variant_id = p.id", "b.barcode IN (");
  static const std::string by_code = stock_sql("p.code, ", kFirstBarcode, "products p", "p.code IN (");
  const std::string& head = key == ProductKey::Barcode ? by_barcode : by_code;
  std::unordered_map<std::string, WarehouseProductRow> found;
  found.reserve(identifiers.size());
  // An empty list never enters the loop, so no statement with an empty IN list is built.
  for (std::size_t first = 0; first < identifiers.size(); first += kChunk) {
    const std::size_t k = std::min(kChunk, identifiers.size() - first);
    std::string sql = head;
    sql.reserve(head.size() + 2 * k + 1);
    // ?1 already stands in the join, so SQLite numbers the plain marks from 2: three identifiers
    // give "?,?,?", bound at 2, 3 and 4.
    for (std::size_t i = 0; i < k; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    auto stmt = TRY(conn.prepare(sql));
    TRY_VOID(stmt.bind(1, warehouse_id));
    for (std::size_t i = 0; i < k; ++i) TRY_VOID(stmt.bind(static_cast<int>(i) + 2, identifiers[first + i]));
    while (TRY(stmt.step())) {
      Row r(stmt);
      auto id = TRY(r.text(0));
      // If an identifier turns up again, in the same chunk or a later one, the later row replaces
      // the earlier.
      found.insert_or_assign(std::move(id), TRY(warehouse_product_row(r, 1)));
    }
  }
  return found;
}

db::DbResult<std::vector<WarehouseProductBriefRow>> search_warehouse_products(db::Connection& conn,
                                                                               const std::string& warehouse_id,
                                                                               std::string_view term) {
  // ?2 is used twice but bound once, so two values satisfy the parameter count. The term is
  // trimmed before its key is made, so outer blanks do not become part of the pattern. An empty
  // key gives "%%", which matches any non-NULL name or code and so lists the first 100 products by
  // name.
  return query_list(
      conn,
      "SELECT p.id, (SELECT b.barcode FROM barcodes b WHERE b.variant_id = p.id LIMIT 1), p.name, p.sale_price, "
      "COALESCE(ws.quantity, 0.0) FROM products p "
      "LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND ws.warehouse_id = ?1 "
      "WHERE p.is_active = 1 AND (turkish_lower(p.name) LIKE ?2 ESCAPE '\\' OR turkish_lower(p.code) LIKE ?2 ESCAPE '\\') "
      "ORDER BY p.name ASC LIMIT 100",
      [](const Row& r) -> db::DbResult<WarehouseProductBriefRow> {
        WarehouseProductBriefRow b;
        b.id = TRY(r.text(0));
        b.barcode = TRY(r.opt_text(1));
        b.name = TRY(r.text(2));
        b.sale_price = or_value(r.integer(3), std::int64_t{0});
        b.quantity = report_quantity(or_value(r.real(4), 0.0));
        return b;
      },
      warehouse_id, search_pattern(platform::trim(term)));
}

}  // namespace pelvaro::queries
