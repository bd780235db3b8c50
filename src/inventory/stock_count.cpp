/*
 * Records a completed stock count and brings the stock to the counted figures. The outer function
 * validates the payload and settles the document ID, then the job does everything in one
 * transaction: it stops early if the document exists, checks warehouse and product, and takes one
 * of two paths. A plain product gets one line and a replaced stock row, while a model gets a line
 * per variant and a movement for each difference. Expected figures have to be read before the
 * stock changes, because the lines store them.
 */
#include "inventory/stock_count.hpp"

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "db/checked_add.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "inventory/variant_stock.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "platform/value_rules.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::inventory {
namespace {

// The fifth value fills both created_at and completed_at, as a count is stored already completed.
// Callers also pass the count ID twice, as id and as count_no.
constexpr std::string_view kInsertCount =
    "INSERT INTO stock_counts (id, count_no, warehouse_id, status, notes, created_at, completed_at)\n"
    "             VALUES (?1, ?2, ?3, 'COMPLETED', ?4, ?5, ?5)";
constexpr std::string_view kInsertLine =
    "INSERT INTO stock_count_lines (id, count_id, product_id, variant_id, expected_qty, counted_qty, difference_qty)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// Matches the product-level row alone; rows that carry a variant_id stay.
constexpr std::string_view kDeleteOwnRow =
    "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL";

// Variants' pieces are whole numbers within what a variant's stock holds.
constexpr double kMaxVariantPieces = 9007199254740991.0;  // 2^53 - 1

// Measured in bytes after trimming, not in characters: 64 bytes pass, 65 are refused.
constexpr std::size_t kMaxCountIdBytes = 64;

// All lines of one count share the same time, so it is the random part that keeps their IDs apart.
std::string new_line_id(std::int64_t now) { return fmt::format("CNTL-{}-{}", now, platform::uuid_prefix(8)); }

// A model counted by its variants, in the warehouse that holds their pieces
// (the default one): one line per variant, each variant's stock set to its
// figure through a counted movement. No product-level row is written, and a
// stray one an earlier count left there goes: the variants hold every piece.
db::DbResult<std::string> count_model_variants(db::Connection& conn, const ExecuteStockCountPayload& p,
                                               const std::string& count_id, std::int64_t now) {
  if (!p.variants || p.variants->empty()) {
    return std::unexpected(db::DbError::validation(std::string(kModelStockText)));
  }
  // Passing no warehouse asks for the default one, which is then compared with the warehouse of
  // the count.
  const std::string holder = TRY(queries::given_or_default_warehouse(conn, std::nullopt));
  if (holder != p.warehouse_id) {
    return std::unexpected(db::DbError::validation(
        "Modelin varyant stoğu varsayılan depoda tutulur: sayımı varsayılan depoda yapın"));
  }
  // The whole list is checked before the first write. A variant listed twice would otherwise get a
  // second line whose expected figure is what the first line had just set.
  std::set<std::string> seen;
  for (const auto& line : *p.variants) {
    if (!seen.insert(line.variant_id).second) {
      return std::unexpected(db::DbError::validation(fmt::format("Varyant sayımda iki kez var: {}", line.variant_id)));
    }
    if (!TRY(queries::variant_of_model(conn, line.variant_id, p.product_id))) {
      return std::unexpected(db::DbError::validation(fmt::format("Varyant bu modelin değil: {}", line.variant_id)));
    }
  }
  TRY_VOID(db::execute(conn, kInsertCount, count_id, count_id, p.warehouse_id, p.notes, now));
  TRY_VOID(db::execute(conn, kDeleteOwnRow, p.warehouse_id, p.product_id));
  for (const auto& line : *p.variants) {
    const std::int64_t expected = TRY(queries::variant_stock(conn, line.variant_id));
    // Exact only because the outer function has already limited the figure to whole numbers from 0
    // to 2^53 - 1; a direct caller of the job has to keep to the same range.
    const auto counted = static_cast<std::int64_t>(line.counted_quantity);
    // With 7 counted and 10 expected the difference is -3. The subtraction is checked, so an
    // overflow ends the job instead of wrapping.
    const std::int64_t difference = TRY(db::checked_sub(counted, expected, kStockOutOfRangeText));
    TRY_VOID(db::execute(conn, kInsertLine, new_line_id(now), count_id, p.product_id, line.variant_id,
                         static_cast<double>(expected), static_cast<double>(counted),
                         static_cast<double>(difference)));
    // A variant that matches its expected stock still gets its line above, but no movement.
    if (difference != 0) {
      TRY(write_stock_delta(conn, line.variant_id, difference, StockMovementReason::CountDiff, count_id, now));
    }
  }
  return count_id;
}

}  // namespace

db::DbResult<std::string> execute_stock_count_job(db::Connection& conn, const ExecuteStockCountPayload& p,
                                                  const std::string& count_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  // Sent again after a lost answer: the document is there, nothing more is written.
  if (TRY(queries::stock_count_exists(conn, count_id))) return count_id;
  const std::int64_t now = platform::unix_now();
  auto warehouse = TRY(queries::warehouse_exists(conn, p.warehouse_id));
  if (!warehouse) return std::unexpected(db::DbError::validation("Seçilen depo bulunamadı"));
  if (!TRY(queries::warehouse_is_active(conn, p.warehouse_id))) {
    return std::unexpected(db::DbError::validation("Seçilen depo pasif; pasif bir depoya stok yazılamaz"));
  }
  auto product = TRY(queries::product_exists(conn, p.product_id));
  if (!product) return std::unexpected(db::DbError::validation("Seçilen ürün bulunamadı"));
  if (TRY(queries::product_is_model(conn, p.product_id))) {
    // The helper writes within this transaction and does not commit; the commit below covers the
    // document, its lines and the movements together.
    auto id = TRY(count_model_variants(conn, p, count_id, now));
    TRY_VOID(db::commit_transaction(tx));
    return id;
  }
  // An absent or empty variant list is accepted for a product that is not a model.
  if (p.variants && !p.variants->empty()) {
    return std::unexpected(db::DbError::validation("Varyantları olmayan bir ürün varyant başına sayılamaz"));
  }
  // A failed read must not become a made-up expected quantity: it ends the job.
  auto expected = TRY(queries::product_stock_in_warehouse(conn, p.warehouse_id, p.product_id));
  const double expected_qty = expected;
  const double difference = p.counted_quantity - expected_qty;
  // A stored figure beyond range would make the difference infinite.
  TRY_VOID(require_finite_stock_result(difference));

  TRY_VOID(db::execute(conn, kInsertCount, count_id, count_id, p.warehouse_id, p.notes, now));
  // The empty optional stands for variant_id: this line belongs to the product itself.
  TRY_VOID(db::execute(conn, kInsertLine, new_line_id(now), count_id, p.product_id, std::optional<std::string>{},
                       expected_qty, p.counted_quantity, difference));
  // Deleted before the insert so that the counted figure replaces the old row instead of standing
  // beside it.
  TRY_VOID(db::execute(conn, kDeleteOwnRow, p.warehouse_id, p.product_id));
  TRY(insert_timed_stock_row(conn, {p.warehouse_id, p.product_id, p.counted_quantity, now}));
  TRY_VOID(check_product_stock_total(conn, p.product_id));
  TRY_VOID(db::commit_transaction(tx));
  return count_id;
}

std::expected<std::string, std::string> erp_execute_stock_count(const db::DbState& db,
                                                                const ExecuteStockCountPayload& payload) {
  // Applies to a model too, although its count uses only the variants' figures. NaN needs the
  // explicit finite test, since NaN < 0 is false.
  if (!std::isfinite(payload.counted_quantity) || payload.counted_quantity < 0) {
    return std::unexpected(std::string("Sayılan miktar geçerli ve sıfır veya pozitif bir sayı olmalıdır"));
  }
  if (auto refused = platform::stock_level_refusal(payload.counted_quantity, "Sayılan miktar")) {
    return std::unexpected(db::DbError::validation(std::move(*refused)).display());
  }
  if (payload.variants) {
    for (const auto& line : *payload.variants) {
      const double q = line.counted_quantity;
      // A fraction such as 2.5 differs from its floor, 2, and is refused; zero is a valid count.
      if (!std::isfinite(q) || q < 0 || q != std::floor(q) || q > kMaxVariantPieces) {
        return std::unexpected(std::string("Varyantın sayılan miktarı sıfır veya pozitif bir tam sayı olmalıdır"));
      }
    }
  }
  std::string count_id;
  if (payload.count_id) {
    // Sending the same ID again is what lets the job recognise a repeated request and return
    // without writing.
    count_id = platform::trim(*payload.count_id);
    if (count_id.empty() || count_id.size() > kMaxCountIdBytes) {
      return std::unexpected(std::string("Sayım belgesinin kimliği geçersiz"));
    }
  } else {
    // A generated ID is new on each call, so a repeat without count_id is handled as a separate
    // count.
    count_id = fmt::format("CNT-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  }
  auto r = db.write([payload, count_id](db::Connection& c) { return execute_stock_count_job(c, payload, count_id); });
  if (!r) return std::unexpected(r.error().display());
  return std::move(*r);
}

}  // namespace pelvaro::inventory
