/*
 * Reads units, categories and barcodes as whole lists, where an error ends the read without a
 * partial result. The pooled variants wrap such a read in a lambda that receives its connection
 * from the pool, while the others use the caller's. Row mappers read columns by position, so a
 * SELECT and its mapper must change together. Two helpers at the end only reshape values in
 * memory.
 */
#include "queries/catalog_queries.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/bound_values.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {

namespace {

[[nodiscard]] db::DbResult<UnitRow> unit_row(const Row& r) {
  UnitRow u;
  u.id = TRY(r.text(0));
  u.name = TRY(r.text(1));
  u.code = TRY(r.text(2));
  return u;
}

}  // namespace

db::DbResult<std::vector<UnitRow>> list_units(db::Connection& conn, UnitOrder order) {
  // Neither order choice comes from outside text: a sort column cannot be bound as a parameter, so
  // one of two fixed statements is picked.
  return query_list(conn,
                    order == UnitOrder::ByName ? "SELECT id, name, code FROM units ORDER BY name ASC"
                                               : "SELECT id, name, code FROM units ORDER BY code ASC",
                    unit_row);
}

db::DbResult<std::vector<UnitRow>> pooled_units(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_units(c, UnitOrder::ByName); });
}

// Shared by the plain list and the counted one, so the first three columns of both must stay in
// this order; the counted list puts its extra column after them, at index 3.
db::DbResult<CategoryRow> category_row(const Row& r) {
  CategoryRow cat;
  cat.id = TRY(r.text(0));
  cat.name = TRY(r.text(1));
  cat.parent_id = TRY(r.opt_text(2));
  return cat;
}

db::DbResult<std::vector<CategoryRow>> pooled_categories(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) {
    return query_list(c, "SELECT id, name, parent_id FROM categories ORDER BY name ASC", category_row);
  });
}

db::DbResult<std::vector<CategoryProductCount>> list_categories_with_counts(db::Connection& conn,
                                                                           const std::optional<std::string>& q,
                                                                           const std::optional<std::string>& parent_id) {
  // The filter text and its values grow side by side, so the order of the placeholders matches the
  // order of binding. A name and a parent give "WHERE ... LIKE ? ... AND c.parent_id = ?" with two
  // values; a parent alone starts the WHERE itself.
  std::string where;
  BoundValues params;
  if (auto t = platform::trimmed_or_none(q)) {
    where += "WHERE turkish_lower(c.name) LIKE ? ESCAPE '\\'";
    params.emplace_back(search_pattern(*t));
  }
  if (auto t = platform::trimmed_or_none(parent_id)) {
    where += where.empty() ? "WHERE c.parent_id = ?" : " AND c.parent_id = ?";
    params.emplace_back(std::move(*t));
  }
  // Only fixed fragments are joined here; the caller's text travels in params. Counting in a
  // subquery keeps categories without active products in the list, with 0.
  const std::string sql =
      "SELECT c.id, c.name, c.parent_id,\n"
      "  (SELECT COUNT(*) FROM products p WHERE p.category_id = c.id AND p.is_active = 1) as p_count\n"
      "  FROM categories c\n  " +
      where + "\n  ORDER BY c.name ASC";
  auto stmt = TRY(prepare_one(conn, sql));
  TRY_VOID(bind_list(stmt, params));
  std::vector<CategoryProductCount> out;
  while (TRY(stmt.step())) {
    Row r(stmt);
    CategoryProductCount c;
    c.category = TRY(category_row(r));
    c.product_count = TRY(r.integer(3));
    out.push_back(std::move(c));
  }
  return out;
}

db::DbResult<std::vector<std::string>> pooled_product_barcodes(const db::DbState& db, std::string product_id) {
  // The lambda owns the id, so it does not depend on the moved-from argument.
  return pooled(db, [id = std::move(product_id)](db::Connection& c) {
    return query_list(c, "SELECT barcode FROM barcodes WHERE variant_id = ?1 ORDER BY rowid ASC", text_column, id);
  });
}

std::vector<std::string> collect_trimmed_barcodes(const std::vector<std::string>& barcodes) {
  std::vector<std::string> out;
  out.reserve(barcodes.size());
  for (const auto& b : barcodes) {
    // The trimmed view points into b, and emplace_back copies it into a string of its own. For
    // example " 12 ", " " and "12" become "12" and "12".
    auto t = platform::trim_view(b);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

// Set elements are const, so each node is extracted from the front before its string can be moved
// out. This keeps the set's order: S, L, M comes out as L, M, S.
std::vector<std::string> collect_matrix_values(std::set<std::string> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  while (!values.empty()) out.push_back(std::move(values.extract(values.begin()).value()));
  return out;
}

}  // namespace pelvaro::queries
