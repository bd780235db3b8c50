/*
 * Answers questions about the product catalog by running fixed SELECTs on the caller's connection
 * and turning a single row into a value. The yes/no checks select EXISTS, which yields a row
 * whether or not anything matches, so an error from them means the read failed, not that nothing
 * was found. Lookups that fetch a stored row have to tell a missing row from a failure, and those
 * returning an optional turn the first into none. The brand and history checks are built on the
 * simpler ones and pass their errors on.
 */
#include "queries/catalog_lookups.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<bool> unit_exists(db::Connection& conn, std::string_view unit_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM units WHERE id = ?1)", boolean_column, unit_id);
}

[[nodiscard]] db::DbResult<bool> category_exists(db::Connection& conn, std::string_view category_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM categories WHERE id = ?1)", boolean_column, category_id);
}

[[nodiscard]] db::DbResult<bool> product_exists(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1)", boolean_column, product_id);
}

[[nodiscard]] db::DbResult<std::optional<std::int64_t>> product_updated_at(db::Connection& conn,
                                                                           std::string_view product_id) {
  auto found = query_row(conn, "SELECT updated_at FROM products WHERE id = ?1",
                         [](const Row& r) { return r.opt_integer(0); }, product_id);
  // The column read is already optional, so a missing product folds into the same empty value as a
  // NULL updated_at, and callers cannot tell the two apart. Other errors go back unchanged.
  if (!found && found.error().is_no_rows()) return std::optional<std::int64_t>{};
  return found;
}

// Either sign is enough: the product's own type, or a variant row that points at it. The second
// catches a model whose product_type says something else.
[[nodiscard]] db::DbResult<bool> product_is_model(db::Connection& conn, std::string_view product_id) {
  return query_row(conn,
                   "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1 AND product_type = 'VARIANT') "
                   "OR EXISTS(SELECT 1 FROM product_variants WHERE template_id = ?1)",
                   boolean_column, product_id);
}

// Both ids must meet in one row, so a variant of another model gives false just as an unknown
// variant does.
[[nodiscard]] db::DbResult<bool> variant_of_model(db::Connection& conn, std::string_view variant_id,
                                                  std::string_view model_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM product_variants WHERE id = ?1 AND template_id = ?2)",
                   boolean_column, variant_id, model_id);
}

[[nodiscard]] db::DbResult<bool> brand_exists(db::Connection& conn, std::string_view brand_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM brands WHERE id = ?1)", boolean_column, brand_id);
}

[[nodiscard]] db::DbResult<void> require_known_brand(db::Connection& conn, const std::optional<std::string>& brand_id) {
  // No brand passes without a query, while an empty string counts as a given id and is looked up.
  // A failed lookup returns its own error here, not NotFound.
  if (brand_id && !TRY(brand_exists(conn, *brand_id))) {
    return std::unexpected(db::DbError::not_found(fmt::format("Marka bulunamadı: {}", *brand_id)));
  }
  return {};
}

// Inactive products are found too, which is why is_active is handed back for the caller to judge.
[[nodiscard]] db::DbResult<std::optional<ProductCodeHolder>> product_holding_code(db::Connection& conn, std::string_view code) {
  return or_absent(query_row(
      conn, "SELECT id, is_active FROM products WHERE code = ?1",
      [](const Row& r) -> db::DbResult<ProductCodeHolder> { return ProductCodeHolder{TRY(r.text(0)), TRY(r.integer(1))}; },
      code));
}

// Leaving out the product itself lets it keep its own code: if P1 holds A1, asking for P1 gives
// false and asking for P2 gives true.
[[nodiscard]] db::DbResult<bool> code_held_by_other(db::Connection& conn, std::string_view code, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE code = ?1 AND id != ?2)", boolean_column, code,
                   product_id);
}

[[nodiscard]] db::DbResult<IdAndCodeTaken> product_id_and_code_taken(db::Connection& conn, std::string_view product_id,
                                                                    std::string_view code) {
  // ?1 serves both subqueries and is bound once. With P1 holding code A1, the pair (P1, A1) gives
  // id true and code false, while (P2, A1) with P2 unused gives id false and code true.
  return query_row(
      conn,
      "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1), "
      "EXISTS(SELECT 1 FROM products WHERE code = ?2 AND id != ?1)",
      [](const Row& r) -> db::DbResult<IdAndCodeTaken> { return IdAndCodeTaken{TRY(r.boolean(0)), TRY(r.boolean(1))}; },
      product_id, code);
}

[[nodiscard]] db::DbResult<bool> product_invoiced(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM invoice_items WHERE product_id = ?1)", boolean_column,
                   product_id);
}

// A sale line keeps the id of the sold item in variant_id, so the product's own id is matched
// there; sales of a model's variants are not seen by this check.
[[nodiscard]] db::DbResult<bool> product_sold(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM sale_items WHERE variant_id = ?1)", boolean_column, product_id);
}

[[nodiscard]] db::DbResult<bool> product_has_history(db::Connection& conn, std::string_view product_id) {
  // The two single-table checks go first, and a hit in either skips the larger statement below.
  if (TRY(product_sold(conn, product_id)) || TRY(product_invoiced(conn, product_id))) return true;
  // The last branch reaches a model's variants through template_id, so a model whose own id is on
  // no line still has history once one of its variants was sold, invoiced or moved.
  return query_row(conn,
                   "SELECT EXISTS(SELECT 1 FROM stock_transfer_lines WHERE product_id = ?1) "
                   "OR EXISTS(SELECT 1 FROM stock_count_lines WHERE product_id = ?1) "
                   "OR EXISTS(SELECT 1 FROM product_variants v WHERE v.template_id = ?1 AND ("
                   "EXISTS(SELECT 1 FROM sale_items s WHERE s.variant_id = v.id) "
                   "OR EXISTS(SELECT 1 FROM invoice_items i WHERE i.variant_id = v.id) "
                   "OR EXISTS(SELECT 1 FROM stock_movements m WHERE m.variant_id = v.id)))",
                   boolean_column, product_id);
}

[[nodiscard]] db::DbResult<bool> barcode_exists(db::Connection& conn, std::string_view barcode) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM barcodes WHERE barcode = ?1)", boolean_column, barcode);
}

// The statement sets no order, so callers must not depend on which of several barcodes comes back.
[[nodiscard]] db::DbResult<std::optional<std::string>> barcode_of_variant(db::Connection& conn, std::string_view variant_id) {
  return or_absent(
      query_row(conn, "SELECT barcode FROM barcodes WHERE variant_id = ?1 LIMIT 1;", text_column, variant_id));
}

[[nodiscard]] db::DbResult<ModelCodePrice> model_code_and_price(db::Connection& conn, std::string_view template_id) {
  return query_row(
      conn, "SELECT model_code, base_price FROM product_templates WHERE id = ?1 LIMIT 1;",
      [](const Row& r) -> db::DbResult<ModelCodePrice> { return ModelCodePrice{TRY(r.text(0)), TRY(r.integer(1))}; },
      template_id);
}

[[nodiscard]] db::DbResult<std::optional<VariantStockRow>> variant_with_sku(db::Connection& conn, std::string_view sku) {
  return or_absent(query_row(
      conn, "SELECT id, stock_quantity FROM product_variants WHERE sku = ?1 LIMIT 1;",
      [](const Row& r) -> db::DbResult<VariantStockRow> { return VariantStockRow{TRY(r.text(0)), TRY(r.integer(1))}; },
      sku));
}

// Scalar subqueries keep this to one row even for an unknown id. A variant V1 with SKU S1 under
// product M1 gives false, M1 and S1; a plain product P1 with code A1 gives true, none and A1. The
// join to products drops a model that has no product row.
[[nodiscard]] db::DbResult<SoldItemRefs> sold_item_refs(db::Connection& conn, std::string_view variant_id) {
  return query_row(
      conn,
      "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1), "
      "(SELECT pv.template_id FROM product_variants pv JOIN products p ON p.id = pv.template_id WHERE pv.id = ?1), "
      "(SELECT sku FROM product_variants WHERE id = ?1 UNION ALL SELECT code FROM products WHERE id = ?1 LIMIT 1)",
      [](const Row& r) -> db::DbResult<SoldItemRefs> {
        // A scalar subquery without a match yields NULL, so both texts are read as optional.
        return SoldItemRefs{TRY(r.integer(0)) != 0, TRY(r.opt_text(1)), TRY(r.opt_text(2))};
      },
      variant_id);
}

}  // namespace pelvaro::queries
