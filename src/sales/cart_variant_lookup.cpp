#include "sales/cart_variant_lookup.hpp"

#include <string>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "queries/runner.hpp"
#include "queries/variant_lookup_rows.hpp"
#include "sales/generic_model.hpp"

namespace pelvaro::sales {
namespace {

// A variant reached through one of its barcode rows: the row whose barcode is
// the code, else a barcode row of the variant whose SKU is the code (a
// variant without barcode rows is not found by its SKU). Each arm is a key
// or index search, so no table is scanned.
//
// A variant of the generic model whose id is also a product's id is the
// stand-in the sale writes for a simple product it sold; it is skipped here
// and the product is found as itself by the fallback. Only a variant of the
// generic model is looked up among the products.
constexpr std::string_view kCatalogSql =
    "SELECT v.id AS variant_id, t.id AS template_id, t.model_code AS model_code, t.name AS product_name, "
    "t.brand AS brand, t.season AS season, v.sku AS sku, m.barcode AS barcode, "
    "v.attribute_values AS attribute_values, t.tax_rate AS tax_rate, v.cost_price AS cost_price, "
    "COALESCE(v.price_override, t.base_price) AS sale_price, v.stock_quantity AS stock_quantity "
    "FROM (SELECT barcode, variant_id FROM barcodes WHERE barcode = ?1 "
    "UNION ALL "
    "SELECT sb.barcode, sb.variant_id FROM product_variants sv JOIN barcodes sb ON sb.variant_id = sv.id "
    "WHERE sv.sku = ?1) m "
    "JOIN product_variants v ON v.id = m.variant_id "
    "JOIN product_templates t ON t.id = v.template_id "
    "WHERE (v.template_id <> ?2 OR NOT EXISTS (SELECT 1 FROM products sp WHERE sp.id = v.id)) "
    "LIMIT 1";

// An active simple product by barcode, stock code or id, in that order of
// preference. Its stock is summed once per stock row over every warehouse.
// warehouse_stocks is indexed by (warehouse_id, product_id) only, so the sum
// walks the warehouses (every stock row's warehouse is one of them: the
// column is a foreign key) and searches that index once per warehouse
// instead of reading the whole table. The three searches' columns share one
// type, so SQLite runs them one after another into the join and stops at the
// first active product, instead of gathering all three first.
constexpr std::string_view kFlatSql =
    "SELECT p.id AS variant_id, p.id AS template_id, p.code AS model_code, p.name AS product_name, "
    "br.name AS brand, 'Genel' AS season, p.code AS sku, "
    "COALESCE(m.barcode, (SELECT ob.barcode FROM barcodes ob WHERE ob.variant_id = p.id LIMIT 1), p.code) "
    "AS barcode, "
    "'{}' AS attribute_values, p.vat_rate AS tax_rate, p.purchase_price AS cost_price, "
    "p.sale_price AS sale_price, "
    "CAST(COALESCE((SELECT SUM(ws.quantity) FROM warehouse_stocks ws "
    "WHERE ws.warehouse_id IN (SELECT sw.id FROM warehouses sw) AND ws.product_id = p.id), 0) AS INTEGER) "
    "AS stock_quantity "
    "FROM (SELECT variant_id AS product_id, barcode FROM barcodes WHERE barcode = ?1 "
    "UNION ALL SELECT id, CAST(NULL AS TEXT) FROM products WHERE code = ?1 "
    "UNION ALL SELECT id, CAST(NULL AS TEXT) FROM products WHERE id = ?1) m "
    "JOIN products p ON p.id = m.product_id "
    "LEFT JOIN brands br ON br.id = p.brand_id "
    "WHERE p.is_active = 1 "
    "LIMIT 1";

}  // namespace

std::string_view cart_variant_catalog_sql() { return kCatalogSql; }
std::string_view cart_variant_flat_sql() { return kFlatSql; }

namespace {

db::DbResult<std::optional<CartVariantInfo>> lookup_exact(db::Connection& conn, std::string_view code) {
  {
    auto stmt = TRY(conn.prepare_cached(kCatalogSql));
    auto item = queries::or_absent(queries::variant_lookup_catalog_row(stmt, code, kGenericModelId));
    if (!item || *item) return item;
  }
  auto stmt = TRY(conn.prepare_cached(kFlatSql));
  return queries::or_absent(queries::variant_lookup_flat_row(stmt, code));
}

bool all_digits(std::string_view code) {
  return !code.empty() && code.find_first_not_of("0123456789") == std::string_view::npos;
}

// The same article number in its other form: a UPC-A code of 12 digits is
// the EAN-13 code with a leading 0, and the other way round. Scanners and
// catalogues write either; none other has a second form.
std::optional<std::string> other_upc_form(std::string_view code) {
  if (!all_digits(code)) return std::nullopt;
  if (code.size() == 12) return "0" + std::string(code);
  if (code.size() == 13 && code.front() == '0') return std::string(code.substr(1));
  return std::nullopt;
}

}  // namespace

db::DbResult<std::optional<CartVariantInfo>> lookup_cart_variant(db::Connection& conn, std::string_view code) {
  auto found = TRY(lookup_exact(conn, code));
  if (found) return found;
  if (auto other = other_upc_form(code)) return lookup_exact(conn, *other);
  return found;
}

db::DbResult<std::optional<CartVariantInfo>> pooled_variant_by_barcode(const db::DbState& db,
                                                                             std::string code) {
  return queries::pooled(db, [&](db::Connection& c) -> db::DbResult<std::optional<CartVariantInfo>> {
    // One read snapshot for both statements: a simple product, found by the
    // second, then takes the file's read lock once instead of twice.
    auto snapshot = TRY(db::Transaction::begin_read(c));
    auto found = TRY(lookup_cart_variant(c, code));
    TRY_VOID(snapshot.commit());
    return found;
  });
}

}  // namespace pelvaro::sales
