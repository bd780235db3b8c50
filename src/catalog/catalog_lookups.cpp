/*
 * Answers small questions about catalog rows on the connection the caller is already using, so a
 * writer job sees its own earlier changes. The lookups hand errors back untouched; the helpers
 * after them turn an error into a plain answer, false or the fallback warehouse. The warehouse
 * choice builds on that: a given id wins, then the default row, then the fixed id.
 */
#include "catalog/catalog_lookups.hpp"

#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::catalog {
namespace lookups {
namespace {
using queries::query_row;
using queries::Row;

auto read_bool = [](const Row& r) { return r.boolean(0); };
auto read_text = [](const Row& r) { return r.text(0); };
}  // namespace

// EXISTS yields a row holding 0 or 1 even when nothing matches, so in this and the other bool
// lookups an absent row is a plain false and an error means that the read itself failed.
db::DbResult<bool> unit_exists(db::Connection& c, std::string_view unit_id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM units WHERE id = ?1)", read_bool, unit_id);
}

db::DbResult<bool> category_exists(db::Connection& c, std::string_view category_id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM categories WHERE id = ?1)", read_bool, category_id);
}

// Without EXISTS an unknown id gives no row to read, so it reaches the caller as an error, not as
// an empty text.
db::DbResult<std::string> product_id_row(db::Connection& c, std::string_view id) {
  return query_row(c, "SELECT id FROM products WHERE id = ?1", read_text, id);
}

db::DbResult<CodeHolder> product_code_row(db::Connection& c, std::string_view code) {
  return query_row(
      c, "SELECT id, is_active FROM products WHERE code = ?1",
      [](const Row& r) -> db::DbResult<CodeHolder> {
        auto id = r.text(0);
        if (!id) return std::unexpected(std::move(id).error());
        auto active = r.integer(1);
        if (!active) return std::unexpected(std::move(active).error());
        return CodeHolder{std::move(*id), *active};
      },
      code);
}

// An inactive default does not count. There is no ORDER BY, so if several rows were marked
// default, which one is answered is left open.
db::DbResult<std::string> default_warehouse_row(db::Connection& c) {
  return query_row(c, "SELECT id FROM warehouses WHERE is_default = 1 AND is_active = 1 LIMIT 1", read_text);
}

db::DbResult<bool> product_exists(db::Connection& c, std::string_view id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1)", read_bool, id);
}

// Leaving out the product's own id lets a card be saved again with the code it already has.
db::DbResult<bool> code_taken(db::Connection& c, std::string_view code, std::string_view id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM products WHERE code = ?1 AND id != ?2)", read_bool, code, id);
}

db::DbResult<bool> product_invoiced(db::Connection& c, std::string_view id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM invoice_items WHERE product_id = ?1)", read_bool, id);
}

// The id is compared with the sale line's variant_id column, unlike the invoice test above, which
// uses product_id.
db::DbResult<bool> product_sold(db::Connection& c, std::string_view id) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM sale_items WHERE variant_id = ?1)", read_bool, id);
}

// Stock rows kept for a variant of the product do not count: variant_id must be NULL.
db::DbResult<bool> stock_row_exists(db::Connection& c, std::string_view warehouse_id, std::string_view product_id) {
  return query_row(c,
                   "SELECT EXISTS(SELECT 1 FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND "
                   "variant_id IS NULL)",
                   read_bool, warehouse_id, product_id);
}

db::DbResult<bool> barcode_exists(db::Connection& c, std::string_view barcode) {
  return query_row(c, "SELECT EXISTS(SELECT 1 FROM barcodes WHERE barcode = ?1)", read_bool, barcode);
}

}  // namespace lookups

// Merges "no" with "could not be read", so a caller that must tell them apart needs the lookup's
// own result.
bool true_or_false(const db::DbResult<bool>& answer) { return answer && *answer; }

// The fallback id is handed out without a check that such a warehouse exists.
std::string default_warehouse(db::Connection& c) {
  auto id = lookups::default_warehouse_row(c);
  if (!id) return std::string(kFallbackWarehouse);
  return std::move(*id);
}

std::string chosen_warehouse(db::Connection& c, const std::optional<std::string>& given) {
  if (given && !platform::is_blank(*given)) return platform::trim(*given);
  return default_warehouse(c);
}

// Reads nothing from the database, so one default looked up beforehand can serve many rows. "
// wh-02 " gives "wh-02"; a blank text gives the fallback.
std::string chosen_warehouse(const std::optional<std::string>& given, const std::string& fallback) {
  if (given && !platform::is_blank(*given)) return platform::trim(*given);
  return fallback;
}

}  // namespace pelvaro::catalog
