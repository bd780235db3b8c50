/*
 * Turns the filled cells of a colour-by-size matrix into variant rows, barcodes and stock
 * movements, and reads models and their matrices back. A save goes through the database's write
 * call into one transaction, in which each cell finds or creates its variant by SKU, then gets a
 * barcode, then a movement. Colour and size are stored as JSON under "Renk" and "Beden", and the
 * matrix view parses the same keys back, so both sides must change together. The model row has to
 * exist before its cells can be saved; for products with variants, the last function here writes
 * it.
 */
#include "catalog/variant_matrix.hpp"

#include <fmt/format.h>

#include <chrono>
#include <set>

#include "db/checked_add.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "db/unique_refusal.hpp"
#include "hardware/barcode_generator.hpp"
#include "json/json.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/runner.hpp"
#include "sales/generic_model.hpp"

namespace pelvaro::catalog {
namespace {

// A generated in-store code that is taken steps to the next counter, this
// many times at most.
constexpr int kBarcodeTries = 1000;

// INSERT OR IGNORE of one barcode; true when the row went in.
[[nodiscard]] db::DbResult<bool> claim_barcode(db::Connection& conn, const std::string& barcode, const std::string& variant_id,
                                 std::int64_t now) {
  // OR IGNORE turns a barcode that is already stored into zero changed rows instead of an error,
  // so the caller can choose between refusing and trying another code.
  TRY_VOID(db::execute(conn, "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, ?3);",
                       barcode, variant_id, now));
  // Must directly follow the insert: another write on this connection would replace the count.
  return conn.changes() == 1;
}

// The barcode the cell ends with; always one that the variant owns.
[[nodiscard]] db::DbResult<std::string> ensure_barcode(db::Connection& conn, const std::string& variant_id,
                                         const MatrixVariantInput& cell, std::int64_t now, std::size_t position) {
  // A variant that already has a barcode keeps it; the cell's custom barcode is then not looked
  // at. This makes saving the same cell again harmless for labels in use.
  auto existing = TRY(queries::barcode_of_variant(conn, variant_id));
  if (existing) return std::move(*existing);
  if (cell.custom_barcode) {
    auto claimed = TRY(claim_barcode(conn, *cell.custom_barcode, variant_id, now));
    if (!claimed) {
      return std::unexpected(db::DbError::validation(
          fmt::format("Barkod {} başka bir ürüne ait; matris kaydedilmedi", *cell.custom_barcode)));
    }
    return *cell.custom_barcode;
  }
  // Neighbouring cells start one apart and successive seconds a thousand apart, which keeps
  // collisions rare. With now = 1700012345 and position 2 the counter is 12345 * 1000 + 3 =
  // 12345003. The seconds part repeats after 100000 seconds, so a code may be taken already and
  // the loop below has to probe.
  std::uint64_t counter = static_cast<std::uint64_t>(now % 100000) * 1000 + position + 1;
  for (int attempt = 0; attempt < kBarcodeTries; ++attempt, ++counter) {
    auto code = hardware::generate_counter_barcode(counter);
    // No code for this counter ends the search, with the same refusal as running out of tries.
    if (!code) break;
    auto claimed = TRY(claim_barcode(conn, *code, variant_id, now));
    if (claimed) return *code;
  }
  return std::unexpected(db::DbError::validation("Varyant için boş bir mağaza içi barkod bulunamadı"));
}

constexpr std::string_view kStockOutOfRange = "Stok miktarı izin verilen aralığın dışına çıkıyor";

}  // namespace

std::string matrix_color_code(const std::string& trimmed_color) {
  // Upper-casing comes first, so the table below needs capital letters only. "KÜL GRİ" becomes
  // "KUL-GRI".
  std::string code = platform::to_upper(trimmed_color);
  for (auto [from, to] : {std::pair{"İ", "I"}, {"Ş", "S"}, {"Ğ", "G"}, {"Ü", "U"}, {"Ö", "O"}, {"Ç", "C"}, {" ", "-"}}) {
    platform::replace_all(code, from, to);
  }
  return code;
}

std::string matrix_size_code(const std::string& trimmed_size) {
  // Turkish letters stay as they are here, unlike in the colour code.
  std::string code = platform::to_upper(trimmed_size);
  platform::replace_all(code, " ", "-");
  return code;
}

db::DbResult<BatchCreateVariantsResult> batch_upsert_matrix_variants(db::Connection& conn,
                                                                     const BatchCreateVariantsRequest& request) {
  // A steady clock measures the duration, so a change of the system time cannot distort it; the
  // Unix time is for the stored rows and ids.
  const auto started = std::chrono::steady_clock::now();
  const std::int64_t now = platform::unix_now();
  auto model = TRY(queries::or_not_found(queries::model_code_and_price(conn, request.template_id),
                                         fmt::format("Model bulunamadı: {}", request.template_id)));
  std::int64_t default_cost = 0;
  // The default cost is 40% of the base price. Multiplying before dividing keeps the precision:
  // 9999 gives 399960, then 3999 with the fraction dropped. The product is checked because signed
  // overflow is undefined in C++.
  if (__builtin_mul_overflow(model.base_price, std::int64_t{40}, &default_cost)) {
    return std::unexpected(db::DbError::validation("Model fiyatı izin verilen aralığın dışında"));
  }
  default_cost /= 100;

  // From here on, any TRY or refusal leaves the function before the commit, so one bad cell stops
  // the whole batch.
  auto tx = TRY(db::Transaction::begin(conn));
  BatchCreateVariantsResult result;
  for (std::size_t i = 0; i < request.variants.size(); ++i) {
    const MatrixVariantInput& cell = request.variants[i];
    const std::string color = platform::trim(cell.color);
    const std::string size = platform::trim(cell.size);
    // A cell without a colour or size is skipped and not counted as processed. The index still
    // advances, so ids and barcode counters follow the position in the request.
    if (color.empty() || size.empty()) continue;
    // Model "TS01" with colour "KÜL GRİ" and size "M" gives "TS01-KUL-GRI-M". A custom SKU is used
    // exactly as sent, without trimming or folding.
    const std::string sku =
        cell.custom_sku ? *cell.custom_sku : model.code + "-" + matrix_color_code(color) + "-" + matrix_size_code(size);
    json::ObjectBuilder attrs;
    attrs.set("Beden", size).set("Renk", color);
    const std::string attribute_values = attrs.to_json();
    const std::int64_t cost = cell.cost_price_kurus.value_or(default_cost);

    // The lookup sees rows written earlier in this transaction, so two cells with one SKU meet in
    // the same variant: quantities 3 and 2 on a new SKU end as a stock of 5.
    auto looked_up = TRY(queries::variant_with_sku(conn, sku));
    const std::optional<queries::VariantStockRow>& found = looked_up;
    std::string variant_id;
    std::int64_t stock_after = 0;
    if (found) {
      // The quantity is added to the stock and does not replace it: 10 in stock and 5 entered give
      // 15. A sum that does not fit is refused.
      auto next = TRY(db::checked_add(found->stock, cell.quantity, kStockOutOfRange));
      variant_id = found->id;
      stock_after = next;
      // An absent price override keeps the stored one, while the cost is always written, from the
      // cell or from the default. The stored attributes are left alone.
      TRY_VOID(db::execute(conn,
                           "UPDATE product_variants \n"
                           "                 SET stock_quantity = ?1,\n"
                           "                     price_override = COALESCE(?2, price_override),\n"
                           "                     cost_price = ?3\n"
                           "                 WHERE id = ?4;",
                           stock_after, cell.price_override_kurus, cost, variant_id));
    } else {
      // The position separates cells saved in the same second, and the random part separates
      // batches.
      variant_id = fmt::format("var_{}_{}_{}", now, i, platform::uuid_prefix(6));
      stock_after = cell.quantity;
      TRY_VOID(db::execute(conn,
                           "INSERT INTO product_variants \n"
                           "                 (id, template_id, sku, attribute_values, cost_price, price_override, "
                           "stock_quantity, created_at)\n"
                           "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);",
                           variant_id, request.template_id, sku, attribute_values, cost, cell.price_override_kurus,
                           cell.quantity, now));
    }
    // Both branches have left a variant row by now, so the barcode can point at its id.
    auto barcode = TRY(ensure_barcode(conn, variant_id, cell, now, i));
    // A zero quantity still saves the variant and its barcode, but records no movement. The
    // movement holds the entered change, not the resulting stock.
    if (cell.quantity != 0) {
      const std::string movement_id = fmt::format("mov_{}_{}_{}", now, i, platform::uuid_prefix(6));
      TRY_VOID(db::execute(conn,
                           "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at)\n"
                           "                 VALUES (?1, ?2, ?3, 'MATRIX_ENTRY', ?4, ?5);",
                           movement_id, variant_id, cell.quantity, "MATRIX-" + model.code, now));
      auto total = TRY(db::checked_add(result.total_stock_added, cell.quantity, kStockOutOfRange));
      result.total_stock_added = total;
    }
    result.updated_variants.push_back(MatrixVariantSummary{variant_id, sku, barcode, color, size, stock_after});
  }
  // Success and the totals are filled in only once the commit has gone through.
  TRY_VOID(tx.commit());
  result.success = true;
  result.total_processed = result.updated_variants.size();
  result.duration_ms = platform::milliseconds_since(started);
  return result;
}

db::DbResult<BatchCreateVariantsResult> batch_create_matrix_variants(const db::DbState& db,
                                                                     const BatchCreateVariantsRequest& request) {
  // The lambda holds its own copy of the request and so does not depend on the caller's reference.
  return db.write([request](db::Connection& c) { return batch_upsert_matrix_variants(c, request); });
}

namespace {

// Both model queries must select their first seven columns in this order. Columns 7 and 8 exist
// only in the list query, so they are read only when totals are asked for.
[[nodiscard]] db::DbResult<ProductModelSummary> map_model(const queries::Row& r, bool with_totals) {
  ProductModelSummary m;
  auto id = TRY(r.text(0));
  auto code = TRY(r.text(1));
  auto name = TRY(r.text(2));
  auto brand = TRY(r.opt_text(3));
  auto season = TRY(r.opt_text(4));
  auto price = TRY(r.integer(5));
  auto tax = TRY(r.integer(6));
  m = ProductModelSummary{id, code, name, brand, season, price, tax, 0, 0};
  if (with_totals) {
    auto count = TRY(r.integer(7));
    auto stock = TRY(r.integer(8));
    m.variant_count = count;
    m.total_stock = stock;
  }
  return m;
}

// The member's text when it is a string; the first key present decides.
std::string attribute(const json::Value* doc, std::string_view key, std::string_view fallback_key) {
  if (!doc || !doc->is_object()) return {};
  const json::Value* v = doc->find(key);
  // The fallback is tried only when the first key is absent: {"Renk": 5, "color": "Red"} gives an
  // empty text, not "Red".
  if (!v) v = doc->find(fallback_key);
  return (v && v->is_string()) ? v->as_string() : std::string();
}

}  // namespace

// The generic model that earlier builds filed simple products under is no
// model of the shop's: the list leaves it out.
db::DbResult<std::vector<ProductModelSummary>> list_product_models(db::Connection& conn) {
  // The left join keeps models without variants. COUNT(v.id) skips the joined NULL and gives 0,
  // and COALESCE does the same for their stock sum.
  return queries::query_list(conn,
                             "\n        SELECT \n            t.id, t.model_code, t.name, t.brand, t.season, t.base_price, "
                             "t.tax_rate,\n            COUNT(v.id) AS variant_count,\n            "
                             "COALESCE(SUM(v.stock_quantity), 0) AS total_stock\n        FROM product_templates t\n   "
                             "     LEFT JOIN product_variants v ON t.id = v.template_id\n        "
                             "WHERE t.id <> ?1\n        GROUP BY t.id\n        "
                             "ORDER BY t.created_at DESC;\n    ",
                             [](const queries::Row& r) { return map_model(r, true); }, sales::kGenericModelId);
}

db::DbResult<MatrixTemplateInfo> load_model_matrix(db::Connection& conn, const std::string& template_id) {
  auto model = TRY(queries::or_not_found(
      queries::query_row(conn,
                         "\n        SELECT id, model_code, name, brand, season, base_price, tax_rate\n        "
                         "FROM product_templates WHERE id = ?1 LIMIT 1;\n    ",
                         [](const queries::Row& r) { return map_model(r, false); }, template_id),
      fmt::format("Model bulunamadı: {}", template_id)));
  // A variant without a barcode stays in the matrix with an empty text.
  auto lines = TRY(queries::query_list(
      conn,
      "\n        SELECT \n            v.id, v.sku, v.attribute_values, v.stock_quantity,\n            "
      "COALESCE(b.barcode, '') AS barcode\n        FROM product_variants v\n        LEFT JOIN barcodes b ON v.id = "
      "b.variant_id\n        WHERE v.template_id = ?1;\n    ",
      [](const queries::Row& r) -> db::DbResult<MatrixVariantSummary> {
        auto id = TRY(r.text(0));
        auto sku = TRY(r.text(1));
        auto attrs = TRY(r.text(2));
        auto stock = TRY(r.integer(3));
        auto barcode = TRY(r.text(4));
        auto doc = json::parse_call_document(attrs);
        // Attributes that do not parse leave a null root, so the variant is still listed, with an
        // empty colour and size.
        const json::Value* root = doc ? &*doc : nullptr;
        return MatrixVariantSummary{
            id, sku, barcode, attribute(root, "Renk", "color"), attribute(root, "Beden", "size"), stock};
      },
      template_id));
  // The sets drop repeats and sort by bytes, not by garment size: "100" comes before "38", and "L"
  // before "S".
  std::set<std::string> colors, sizes;
  for (const auto& line : lines) {
    if (!line.color.empty()) colors.insert(line.color);
    if (!line.size.empty()) sizes.insert(line.size);
  }
  return MatrixTemplateInfo{model, std::move(lines), {colors.begin(), colors.end()}, {sizes.begin(), sizes.end()}};
}

db::DbResult<std::vector<ProductModelSummary>> list_models_for_matrix(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return list_product_models(c); });
}

db::DbResult<MatrixTemplateInfo> get_model_matrix(const db::DbState& db, const std::string& template_id) {
  return queries::pooled(db, [&](db::Connection& c) { return load_model_matrix(c, template_id); });
}

}  // namespace pelvaro::catalog

namespace pelvaro::catalog {

db::DbResult<void> keep_product_model(db::Connection& conn, std::string_view product_type, const std::string& product_id,
                                      const std::string& code, const std::string& name, std::int64_t sale_price,
                                      std::int64_t vat_rate, std::int64_t now) {
  if (product_type != "VARIANT") return {};
  // The conflict clause covers only the id, so saving the same product again updates its row and
  // keeps its brand, season, attributes and creation time. A clash on the model code still fails,
  // and is turned into the Turkish refusal.
  return db::tell_unique(
      db::execute(conn,
                  "INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, "
                  "attributes, created_at) VALUES (?1, ?2, ?3, NULL, NULL, ?4, ?5, '[\"Renk\",\"Beden\"]', ?6) "
                  "ON CONFLICT (id) DO UPDATE SET model_code = excluded.model_code, name = excluded.name, "
                  "base_price = excluded.base_price, tax_rate = excluded.tax_rate",
                  product_id, code, name, sale_price, vat_rate, now),
      "product_templates.model_code", "Bu model kodu başka bir modelde kayıtlı", code);
}

}  // namespace pelvaro::catalog
