/*
 * Saves a product card as one write transaction. create_product refuses bad fields first,
 * prepare_create_product then settles the trimmed name, the id and the opening stock, and
 * create_product_job does the database work on the writer's connection. The job chooses between
 * insert, update, revival and refusal by who holds the id and the stock code. The stock row,
 * barcodes and model record that follow are written for the product chosen there, which need not
 * have the id the card sent.
 */
#include "catalog/product_create.hpp"

#include <fmt/format.h>

#include <cmath>

#include "catalog/catalog_ids.hpp"
#include "catalog/generated_barcode.hpp"
#include "catalog/variant_matrix.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"
#include "platform/clock.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::catalog {
namespace {

// A new row starts active and with has_variants 0. The job binds the same time to created_at and
// updated_at.
constexpr std::string_view kInsertProduct =
    "INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id,\n"
    "                                       vat_rate, purchase_price, sale_price, min_stock_level, has_variants, "
    "is_active, created_at, updated_at)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, 1, ?12, ?13)";

// The card names the product by id: every field but the type is rewritten.
constexpr std::string_view kUpdateById =
    "UPDATE products SET code = ?1, name = ?2, category_id = ?3, brand_id = ?4, unit_id = ?5,\n"
    "                                     vat_rate = ?6, purchase_price = CASE WHEN ?7 > 0 THEN ?7 ELSE "
    "purchase_price END,\n"
    "                                     sale_price = ?8, min_stock_level = ?9, is_active = 1, updated_at = ?10\n"
    "                 WHERE id = ?11";

// An active product holds the code and the card sent an id of its own.
constexpr std::string_view kUpdateActiveCodeHolder =
    "UPDATE products SET name = ?1, category_id = COALESCE(?2, category_id),\n"
    "                                         vat_rate = ?3, purchase_price = CASE WHEN ?4 > 0 THEN ?4 ELSE "
    "purchase_price END,\n"
    "                                         sale_price = ?5, updated_at = ?6\n"
    "                     WHERE id = ?7";

// A deactivated product holds the code: it comes back with the card's fields.
constexpr std::string_view kReviveCodeHolder =
    "UPDATE products SET name = ?1, category_id = ?2, brand_id = ?3, unit_id = ?4,\n"
    "                                         vat_rate = ?5, purchase_price = ?6, sale_price = ?7,\n"
    "                                         min_stock_level = ?8, is_active = 1, updated_at = ?9\n"
    "                     WHERE id = ?10";

// The variant_id IS NULL condition limits this to the product's own row, so rows that belong to
// variants stay.
constexpr std::string_view kDeleteStockRow =
    "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL";

// A row that would break a uniqueness rule is skipped without an error, so the save still
// succeeds. The job binds the product's id to variant_id.
constexpr std::string_view kInsertBarcode =
    "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at)\n"
    "                 VALUES (?1, ?2, ?3)";

}  // namespace

std::optional<std::string> check_create_payload(const CreateProductPayload& p) {
  return check_product_fields(create_fields(p));
}

// The result holds views into p rather than copies, so it must not outlive the payload.
ProductFields create_fields(const CreateProductPayload& p) {
  ProductFields f{p.name, p.purchase_price, p.sale_price, p.vat_rate, p.min_stock_level, p.initial_stock};
  if (p.id) f.id = *p.id;
  f.code = p.code;
  f.barcodes = p.barcodes;
  return f;
}

CreateProductInput prepare_create_product(CreateProductPayload payload) {
  CreateProductInput in;
  in.name = platform::trim(payload.name);
  in.initial_stock = payload.initial_stock.value_or(0.0);
  // A blank id is treated like a missing one and replaced by a fresh id. resolved_id is therefore
  // filled in either case.
  if (payload.id && !platform::is_blank(*payload.id)) {
    in.resolved_id = platform::trim(*payload.id);
  } else {
    in.resolved_id = new_product_id();
  }
  // The move comes last because name, stock and id are read from the payload above.
  in.payload = std::move(payload);
  return in;
}

db::DbResult<std::string> create_product_job(db::Connection& c, const CreateProductInput& in) {
  const CreateProductPayload& p = in.payload;
  auto tx = TRY(db::Transaction::begin(c));
  const std::int64_t now = platform::unix_now();

  // References are handled differently: an unknown unit becomes kFallbackUnit and an unknown
  // category becomes none, while a failing brand check ends the job.
  const std::string unit = TRY(queries::unit_exists(c, p.unit_id)) ? p.unit_id : std::string(kFallbackUnit);
  std::optional<std::string> category;
  if (p.category_id && TRY(queries::category_exists(c, *p.category_id))) category = p.category_id;
  TRY_VOID(queries::require_known_brand(c, p.brand_id));

  std::string code = platform::trim(p.code);
  if (code.empty()) code = new_stock_code();

  const bool id_taken = TRY(queries::product_exists(c, in.resolved_id));
  const std::optional<queries::ProductCodeHolder> holder = TRY(queries::product_holding_code(c, code));
  // Asked of the payload, since resolved_id is filled even when the card brought no id.
  const bool id_sent = p.id.has_value();

  // Take a card with id A and code X. If A exists, A is updated, with a suffixed code when X
  // belongs to another product B. If A is new and X is free, A is inserted. If A is new and an
  // inactive B holds X, B is revived. If B is active, a card without an id is refused and one with
  // an id updates B. Whenever B is written, B's id is the one returned.
  std::string product_id;
  if (id_taken) {
    if (holder && holder->id != in.resolved_id) code = TRY(code_with_free_suffix(c, code, in.resolved_id));
    // A purchase price of 0 keeps the stored one: with 500 stored, a card sending 0 leaves 500 and
    // one sending 700 writes 700.
    TRY_VOID(execute(c, kUpdateById, code, in.name, category, p.brand_id, unit, p.vat_rate, p.purchase_price,
                     p.sale_price, p.min_stock_level, now, in.resolved_id));
    product_id = in.resolved_id;
  } else if (!holder) {
    TRY_VOID(execute(c, kInsertProduct, in.resolved_id, p.product_type, code, in.name, category, p.brand_id, unit,
                     p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, now, now));
    product_id = in.resolved_id;
  } else if (holder->is_active != 1) {
    // The revival writes the card's values as they are, so a purchase price of 0 or an absent
    // category replaces what was stored.
    TRY_VOID(execute(c, kReviveCodeHolder, in.name, category, p.brand_id, unit, p.vat_rate, p.purchase_price,
                     p.sale_price, p.min_stock_level, now, holder->id));
    product_id = holder->id;
  } else if (!id_sent) {
    return std::unexpected(
        db::DbError::validation(fmt::format("'{}' stok koduna sahip aktif bir ürün zaten mevcut!", code)));
  } else {
    // Code, brand, unit and minimum stock of the holder stay as they are, and an absent category
    // keeps the stored one through COALESCE.
    TRY_VOID(execute(c, kUpdateActiveCodeHolder, in.name, category, p.vat_rate, p.purchase_price, p.sale_price, now,
                     holder->id));
    product_id = holder->id;
  }

  // A model holds no stock row of its own: its pieces are its variants'.
  const bool model = p.product_type == "VARIANT" || TRY(queries::product_is_model(c, product_id));
  // Zero stock is accepted for a model, because prepare_create_product also yields 0 when the card
  // names no stock.
  if (model && in.initial_stock != 0) {
    return std::unexpected(db::DbError::validation(std::string(inventory::kModelStockText)));
  }
  // Deleting before inserting makes the given stock replace the old quantity instead of adding to
  // it: 5 stored and 3 sent leaves 3. Rows in other warehouses are not touched. The total is
  // checked after the insert so that it covers the new quantity.
  if (!model) {
    const std::string warehouse = TRY(queries::given_or_default_warehouse(c, p.warehouse_id, /*active_only=*/true));
    // A failing DELETE is left to the insert, which then meets the unique row.
    (void)execute(c, kDeleteStockRow, warehouse, product_id);
    TRY(inventory::insert_stock_row(c, {warehouse, product_id, in.initial_stock, now},
                                    inventory::random_stock_row_id));
    TRY_VOID(inventory::check_product_stock_total(c, product_id));
  }

  std::vector<std::string> barcodes;
  for (const auto& b : p.barcodes) {
    if (!platform::is_blank(b)) barcodes.push_back(platform::trim(b));
  }
  // A code is generated only when the card has no barcode left after the blank ones are dropped.
  if (barcodes.empty()) barcodes.push_back(TRY(free_generated_barcode(c)));
  for (const auto& b : barcodes) TRY_VOID(execute(c, kInsertBarcode, b, product_id, now));
  // Comes after the branches above because code may have been generated or given a suffix there.
  TRY_VOID(keep_product_model(c, p.product_type, product_id, code, in.name, p.sale_price, p.vat_rate, now));

  TRY_VOID(tx.commit());
  return product_id;
}

std::expected<std::string, std::string> create_product(const db::DbState& db, CreateProductPayload payload) {
  if (auto refused = check_create_payload(payload)) return std::unexpected(std::move(*refused));
  auto result = db.write([in = prepare_create_product(std::move(payload))](db::Connection& c) {
    return create_product_job(c, in);
  });
  if (!result) return std::unexpected(result.error().display());
  return std::move(*result);
}

}  // namespace pelvaro::catalog
