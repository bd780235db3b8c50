#include "http_api/queries/api_warehouse_queries.hpp"

#include "db/try.hpp"
#include "http_api/queries/search_pattern.hpp"
#include "platform/text.hpp"
#include "http_api/queries/api_pool.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kWarehouseColumns = "SELECT id, branch_id, code, name, is_default, is_active\n  FROM warehouses\n";

[[nodiscard]] db::DbResult<WarehouseItem> map_warehouse_row(const queries::Row& r) {
  WarehouseItem w;
  w.id = TRY(r.text(0));
  w.branch_id = TRY(r.text(1));
  w.code = TRY(r.text(2));
  w.name = TRY(r.text(3));
  auto is_default = r.integer(4);
  w.is_default = is_default && *is_default == 1;
  auto is_active = r.integer(5);
  w.is_active = !(is_active && *is_active != 1);
  return w;
}

}  // namespace

json::ObjectBuilder warehouse_to_json(const WarehouseItem& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("branch_id", item.branch_id);
  o.set("code", item.code);
  o.set("name", item.name);
  o.set("is_default", item.is_default);
  o.set("is_active", item.is_active);
  return o;
}

json::ObjectBuilder category_to_json(const CategoryItem& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("name", item.name);
  o.set("parent_id", item.parent_id);
  o.set("product_count", item.product_count);
  return o;
}

db::DbResult<std::vector<WarehouseItem>> query_api_active_warehouses(db::Connection& conn) {
  const std::string sql = std::string(kWarehouseColumns) + "  WHERE is_active = 1\n  ORDER BY is_default DESC, code ASC";
  return queries::query_list(conn, sql, map_warehouse_row);
}

db::DbResult<std::optional<WarehouseItem>> get_api_warehouse(db::Connection& conn, std::string_view text) {
  const std::string trimmed = platform::trim(text);
  const std::string sql =
      std::string(kWarehouseColumns) + "  WHERE is_active = 1 AND (id = ?1 OR code = ?1)\n  LIMIT 1";
  return queries::or_absent(queries::query_row(conn, sql, map_warehouse_row, trimmed));
}

db::DbResult<std::optional<std::string>> resolve_api_warehouse_id(db::Connection& conn, std::string_view text) {
  const std::string trimmed = platform::trim(text);
  if (trimmed.empty()) return std::optional<std::string>{};
  if (trimmed == "1" || platform::ascii_iequals(trimmed, "default")) {
    auto id = TRY(queries::or_absent(queries::first_active_warehouse_id(conn)));
    if (id) return id;
  }
  return queries::or_absent(queries::query_row(
      conn, "SELECT id FROM warehouses WHERE is_active = 1 AND (id = ?1 OR code = ?1) LIMIT 1", queries::text_column,
      trimmed));
}

db::DbResult<std::vector<CategoryItem>> query_api_categories(db::Connection& conn, const std::optional<std::string>& q,
                                                             const std::optional<std::string>& parent_id) {
  std::vector<std::string> conditions;
  std::vector<std::string> params;
  if (q) {
    std::string t = platform::trim(*q);
    if (!t.empty()) {
      conditions.emplace_back("turkish_lower(c.name) LIKE ?");
      params.push_back(search_pattern(t));
    }
  }
  if (parent_id) {
    std::string t = platform::trim(*parent_id);
    if (!t.empty()) {
      conditions.emplace_back("c.parent_id = ?");
      params.push_back(std::move(t));
    }
  }
  std::string where;
  for (std::size_t i = 0; i < conditions.size(); ++i) where += (i == 0 ? "WHERE " : " AND ") + conditions[i];
  const std::string sql =
      "SELECT c.id, c.name, c.parent_id,\n"
      "  (SELECT COUNT(*) FROM products p WHERE p.category_id = c.id AND p.is_active = 1) as p_count\n"
      "  FROM categories c\n  " +
      where + "\n  ORDER BY c.name ASC";
  auto stmt = TRY(queries::prepare_one(conn, sql));
  if (stmt.parameter_count() != static_cast<int>(params.size())) {
    return std::unexpected(queries::parameter_count_error(static_cast<int>(params.size()), stmt.parameter_count()));
  }
  for (std::size_t i = 0; i < params.size(); ++i) TRY_VOID(stmt.bind(static_cast<int>(i) + 1, params[i]));
  std::vector<CategoryItem> out;
  while (true) {
    const bool has = TRY(stmt.step());
    if (!has) break;
    queries::Row r(stmt);
    CategoryItem c;
    c.id = TRY(r.text(0));
    c.name = TRY(r.text(1));
    c.parent_id = TRY(r.opt_text(2));
    auto count = r.integer(3);
    c.product_count = count ? *count : 0;
    out.push_back(std::move(c));
  }
  return out;
}

db::DbResult<std::vector<WarehouseItem>> api_pooled_warehouses(ApiReads& reads) {
  return api_pooled(reads, [](db::Connection& c) { return query_api_active_warehouses(c); });
}

db::DbResult<std::optional<WarehouseItem>> api_pooled_warehouse(ApiReads& reads, std::string text) {
  return api_pooled(reads, [&](db::Connection& c) -> db::DbResult<std::optional<WarehouseItem>> {
    return get_api_warehouse(c, text);
  });
}

db::DbResult<std::vector<CategoryItem>> api_pooled_categories(ApiReads& reads, const CategoryListQuery& query) {
  return api_pooled(reads, [&](db::Connection& c) { return query_api_categories(c, query.q, query.parent_id); });
}

}  // namespace pelvaro::http_api
