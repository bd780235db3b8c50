#include "queries/product_list_query.hpp"

#include <string_view>

#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {
namespace {

// The stock of each product is summed once, in a grouped subquery, so the
// statement reads warehouse_stocks in one pass (or through its warehouse
// index for one warehouse) instead of once per product; the barcode comes
// through the barcodes' variant index.
constexpr std::string_view kSelect =
    "SELECT p.id, p.product_type, p.code, p.name, p.category_id, c.name AS category_name, "
    "p.brand_id, b.name AS brand_name, p.unit_id, u.code AS unit_code, "
    "p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, p.has_variants, p.is_active, "
    "p.created_at, COALESCE(ws.total_stock, 0) AS total_stock, "
    "(SELECT barcode FROM barcodes WHERE variant_id = p.id LIMIT 1) AS barcode, "
    "COALESCE(p.updated_at, ws.last_update, p.created_at) AS updated_at "
    "FROM products p "
    "LEFT JOIN categories c ON p.category_id = c.id "
    "LEFT JOIN brands b ON p.brand_id = b.id "
    "LEFT JOIN units u ON p.unit_id = u.id ";
constexpr std::string_view kAllWarehouses =
    "LEFT JOIN (SELECT product_id, SUM(quantity) AS total_stock, MAX(updated_at) AS last_update "
    "FROM warehouse_stocks GROUP BY product_id) ws ON p.id = ws.product_id ";
constexpr std::string_view kOneWarehouse =
    "LEFT JOIN (SELECT product_id, SUM(quantity) AS total_stock, MAX(updated_at) AS last_update "
    "FROM warehouse_stocks WHERE warehouse_id = ?1 GROUP BY product_id) ws ON p.id = ws.product_id ";
constexpr std::string_view kActiveOnly = "WHERE p.is_active = 1 ";
constexpr std::string_view kOrder = "ORDER BY p.created_at DESC, p.name ASC";

bool all_warehouses(std::string_view trimmed) { return trimmed.empty() || trimmed == "ALL"; }

}  // namespace

std::string product_list_sql(bool every_warehouse, bool include_inactive) {
  std::string sql;
  sql.reserve(kSelect.size() + kOneWarehouse.size() + kActiveOnly.size() + kOrder.size());
  sql.append(kSelect).append(every_warehouse ? kAllWarehouses : kOneWarehouse);
  if (!include_inactive) sql.append(kActiveOnly);
  sql.append(kOrder);
  return sql;
}

db::DbResult<ProductListRow> map_product_list_row(const Row& r) {
  ProductListRow p;
  p.id = TRY(r.text(0));
  p.product_type = TRY(r.text(1));
  p.code = TRY(r.text(2));
  p.name = TRY(r.text(3));
  p.category_id = TRY(r.opt_text(4));
  p.category_name = TRY(r.opt_text(5));
  p.brand_id = TRY(r.opt_text(6));
  p.brand_name = TRY(r.opt_text(7));
  p.unit_id = TRY(r.text(8));
  p.unit_code = TRY(r.opt_text(9));
  p.vat_rate = TRY(r.integer(10));
  p.purchase_price = TRY(r.integer(11));
  p.sale_price = TRY(r.integer(12));
  p.min_stock_level = TRY(r.real(13));
  p.has_variants = TRY(r.flag(14));
  p.is_active = TRY(r.flag(15));
  p.total_stock = TRY(r.real(17));
  p.barcode = TRY(r.opt_text(18));
  p.created_at = TRY(r.integer(16));
  auto updated = r.opt_integer(19);
  p.updated_at = updated ? *updated : std::nullopt;
  return p;
}

namespace {

// Every row of the scope through `each`; the first failing row fails all.
template <class Each>
db::DbResult<void> for_each_product(db::Connection& c, const std::optional<std::string>& warehouse,
                                    bool include_inactive, Each&& each) {
  std::string_view scope = warehouse ? platform::trim_view(*warehouse) : std::string_view{};
  const bool every = all_warehouses(scope);
  auto stmt = TRY(prepare_one_cached(c, product_list_sql(every, include_inactive)));
  if (every) {
    TRY_VOID(bind_values(stmt));
  } else {
    TRY_VOID(bind_values(stmt, scope));
  }
  while (TRY(stmt.step())) each(TRY(map_product_list_row(Row(stmt))));
  return {};
}

// A product row's answer is a few hundred bytes; the room is only taken up
// as it is written.
constexpr std::size_t kRowBytesGuess = 1024;

}  // namespace

db::DbResult<json::RawJson> pooled_product_list_json(const db::DbState& db, std::optional<std::string> warehouse,
                                                     bool include_inactive) {
  return pooled(db, [&](db::Connection& c) -> db::DbResult<json::RawJson> {
    const std::int64_t products = TRY(query_row(c, "SELECT COUNT(*) FROM products", integer_column));
    json::Writer w;
    w.reserve(static_cast<std::size_t>(products) * kRowBytesGuess + 2);
    w.begin_array();
    TRY_VOID(for_each_product(c, warehouse, include_inactive, [&](const ProductListRow& row) { w.value(row); }));
    w.end_array();
    return json::RawJson{std::move(w).take()};
  });
}

db::DbResult<std::vector<ProductListRow>> pooled_product_list(const db::DbState& db,
                                                                     std::optional<std::string> warehouse,
                                                                     bool include_inactive) {
  return pooled(db, [&](db::Connection& c) -> db::DbResult<std::vector<ProductListRow>> {
    std::vector<ProductListRow> rows;
    TRY_VOID(for_each_product(c, warehouse, include_inactive, [&](ProductListRow row) { rows.push_back(std::move(row)); }));
    return rows;
  });
}

}  // namespace pelvaro::queries
