/*
 * Reads product models and their variants for a colour-by-size matrix, turning result rows into
 * the matrix types by column position. Both reads pass their model rows through map_model, so its
 * indexes and the SELECT lists have to change together. The opened model is fetched first, then
 * its variant lines, and the colour and size lists are gathered while those lines are mapped. The
 * pooled_ functions run the same reads on a connection obtained through queries::pooled.
 */
#include "catalog/model_matrix_reads.hpp"

#include <set>

#include "db/try.hpp"
#include "json/value.hpp"
#include "queries/catalog_queries.hpp"
#include "queries/runner.hpp"

namespace pelvaro::catalog {
namespace {

// The LEFT JOIN keeps a model that has no variants. Its single joined row has a NULL v.id, which
// COUNT skips, and a NULL sum, which COALESCE turns into 0.
constexpr std::string_view kModelsSql =
    "\n        SELECT \n"
    "            t.id, t.model_code, t.name, t.brand, t.season, t.base_price, t.tax_rate,\n"
    "            COUNT(v.id) AS variant_count,\n"
    "            COALESCE(SUM(v.stock_quantity), 0) AS total_stock\n"
    "        FROM product_templates t\n"
    "        LEFT JOIN product_variants v ON t.id = v.template_id\n"
    "        GROUP BY t.id\n"
    "        ORDER BY t.created_at DESC;\n    ";

constexpr std::string_view kModelSql =
    "\n        SELECT id, model_code, name, brand, season, base_price, tax_rate\n"
    "        FROM product_templates WHERE id = ?1 LIMIT 1;\n    ";

// A variant with two barcodes comes back as two rows, and one with none as a single row with ''.
// Without an ORDER BY the order of the lines is not fixed.
constexpr std::string_view kVariantsSql =
    "\n        SELECT \n"
    "            v.id, v.sku, v.attribute_values, v.stock_quantity,\n"
    "            COALESCE(b.barcode, '') AS barcode\n"
    "        FROM product_variants v\n"
    "        LEFT JOIN barcodes b ON v.id = b.variant_id\n"
    "        WHERE v.template_id = ?1;\n    ";

// Pass with_counts only for a query that selects columns 7 and 8. kModelSql stops at column 6, so
// its caller passes false and the counts keep their defaults.
db::DbResult<ProductModelSummary> map_model(const queries::Row& r, bool with_counts) {
  ProductModelSummary m;
  m.id = TRY(r.text(0));
  m.model_code = TRY(r.text(1));
  m.name = TRY(r.text(2));
  m.brand = TRY(r.opt_text(3));
  m.season = TRY(r.opt_text(4));
  m.base_price = TRY(r.integer(5));
  m.tax_rate = TRY(r.integer(6));
  if (with_counts) {
    m.variant_count = TRY(r.integer(7));
    m.total_stock = TRY(r.integer(8));
  }
  return m;
}

// The member under the first key the object has; its text when it is a
// string, else empty (a present non-string member does not fall through).
std::string attribute(const json::Value& attrs, std::string_view key, std::string_view fallback_key) {
  if (!attrs.is_object()) return {};
  const json::Value* v = attrs.find(key);
  if (!v) v = attrs.find(fallback_key);
  return v && v->is_string() ? v->as_string() : std::string();
}

}  // namespace

db::DbResult<std::vector<ProductModelSummary>> list_product_models(db::Connection& conn) {
  return queries::query_list(conn, kModelsSql, [](const queries::Row& r) { return map_model(r, true); });
}

db::DbResult<MatrixTemplateInfo> load_model_matrix(db::Connection& conn, std::string_view template_id) {
  MatrixTemplateInfo info;
  // An id that matches no model ends the function here, before the variants are queried.
  info.template_ = TRY(queries::query_row(
      conn, kModelSql, [](const queries::Row& r) { return map_model(r, false); }, template_id));
  // Sets, because the same value arrives many times: three sizes of one colour, or one variant
  // with two barcodes, still give that colour a single entry.
  std::set<std::string> colors, sizes;
  info.existing_variants = TRY(queries::query_list(
      conn, kVariantsSql,
      [&](const queries::Row& r) -> db::DbResult<MatrixVariantSummary> {
        MatrixVariantSummary line;
        line.variant_id = TRY(r.text(0));
        line.sku = TRY(r.text(1));
        auto attrs_text = TRY(r.text(2));
        line.stock_quantity = TRY(r.integer(3));
        line.barcode = TRY(r.text(4));
        auto attrs = json::parse(attrs_text, json::MemberOrder::SortedLastWins);
        // Attribute text that does not parse is no error: the line is still returned with its sku,
        // stock and barcode, but with empty colour and size, and adds nothing to the two lists.
        if (attrs) {
          line.color = attribute(*attrs, "Renk", "color");
          line.size = attribute(*attrs, "Beden", "size");
        }
        if (!line.color.empty()) colors.insert(line.color);
        if (!line.size.empty()) sizes.insert(line.size);
        return line;
      },
      template_id));
  info.available_colors = queries::collect_matrix_values(std::move(colors));
  info.available_sizes = queries::collect_matrix_values(std::move(sizes));
  return info;
}

db::DbResult<std::vector<ProductModelSummary>> pooled_matrix_models(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return list_product_models(c); });
}

db::DbResult<MatrixTemplateInfo> pooled_model_matrix(const db::DbState& db, std::string template_id) {
  return queries::pooled(db, [&](db::Connection& c) { return load_model_matrix(c, template_id); });
}

}  // namespace pelvaro::catalog
