/*
 * Moves product-level stock from one warehouse to another and records each move as a completed
 * transfer document with lines. The two entry points check the input, draw the transfer id and
 * hand a list of lines to the same job, which runs on the write connection in one transaction. For
 * each line the job reads the source stock, writes the line, lowers the source, then raises the
 * destination or creates its row. Any error returns before the commit, so a bulk transfer is
 * accepted or refused as a whole.
 */
#include "inventory/stock_transfer.hpp"

#include <fmt/format.h>

#include <cmath>

#include "db/execute.hpp"
#include "db/fresh_id.hpp"
#include "db/transaction.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "platform/value_rules.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::inventory {
namespace {

// Slack for binary rounding in fractional quantities. Taking 0.1 from 0.3 leaves
// 0.19999999999999998, and without the slack a request for the remaining 0.2 would be refused.
constexpr double kTolerance = 1e-9;

// SQLite's change count belongs to the connection and describes its latest completed write, so it
// is read straight after the run; another write in between would replace the figure.
[[nodiscard]] db::DbResult<std::int64_t> run_changes(db::Statement& st) {
  TRY_VOID(st.run());
  return sqlite3_changes64(sqlite3_db_handle(st.raw()));
}

constexpr std::string_view kInsertLine =
    "INSERT INTO stock_transfer_lines (id, transfer_id, product_id, variant_id, quantity)\n"
    "             VALUES (?1, ?2, ?3, NULL, ?4) ON CONFLICT (id) DO NOTHING";
// The subquery picks a single row without a variant, so at most one row changes. When there is
// none, the comparison with NULL matches nothing and the statement succeeds with a change count of
// 0, which the job tests. kRaiseStock works the same way.
constexpr std::string_view kLowerStock =
    "UPDATE warehouse_stocks SET quantity = quantity - ?1, updated_at = ?2\n"
    "             WHERE id = (SELECT id FROM warehouse_stocks\n"
    "                         WHERE warehouse_id = ?3 AND product_id = ?4 AND variant_id IS NULL LIMIT 1)";
constexpr std::string_view kRaiseStock =
    "UPDATE warehouse_stocks SET quantity = quantity + ?1, updated_at = ?2\n"
    "             WHERE id = (SELECT id FROM warehouse_stocks\n"
    "                         WHERE warehouse_id = ?3 AND product_id = ?4 AND variant_id IS NULL LIMIT 1)";

std::string new_transfer_id() { return fmt::format("TRF-{}-{}", platform::unix_now(), platform::uuid_prefix(8)); }

}  // namespace

// Expects two different warehouses and positive, finite quantities: the entry points check these,
// the job does not. Lines are applied in order, and each stock read comes after the updates of the
// lines before it. With 10 in the source and two lines of 6 and 5 for one product, the second
// finds 4 and ends the whole job.
db::DbResult<std::string> execute_transfer_job(db::Connection& conn, const std::string& from, const std::string& to,
                                               const std::string& transfer_id, const std::vector<TransferLine>& lines,
                                               const std::optional<std::string>& notes, std::int64_t timestamp,
                                               bool bulk) {
  auto tx = TRY(db::Transaction::begin(conn));
  // A read that fails for a reason other than a missing row ends the job
  // instead of being taken for an answer.
  const bool from_ok = TRY(queries::warehouse_is_active(conn, from));
  const bool to_ok = TRY(queries::warehouse_is_active(conn, to));
  if (!from_ok || !to_ok) return std::unexpected(db::DbError::validation("Çıkış veya giriş deposu bulunamadı"));

  // The document goes in before its lines because they carry its id; the same text also serves as
  // the transfer number.
  TRY_VOID(db::execute(conn,
                       "INSERT INTO stock_transfers (id, transfer_no, from_warehouse_id, to_warehouse_id, status, "
                       "notes, created_at)\n             VALUES (?1, ?2, ?3, ?4, 'COMPLETED', ?5, ?6)",
                       transfer_id, transfer_id, from, to, notes, timestamp));

  for (const auto& line : lines) {
    TRY_VOID(require_product_level_stock(conn, line.product_id));
    auto stock = TRY(queries::product_stock_in_warehouse(conn, from, line.product_id));
    const double available = stock;
    if (line.quantity > available + kTolerance) {
      return std::unexpected(db::DbError::validation(
          bulk ? fmt::format("Çıkış deposunda yeterli stok bulunmuyor (Ürün ID: {}, Mevcut: {:.2f}, İstenen: {:.2f})",
                             line.product_id, available, line.quantity)
               : fmt::format("Çıkış deposunda yeterli stok bulunmuyor (Mevcut: {:.2f}, İstenen: {:.2f})", available,
                             line.quantity)));
    }
    // Every line of a bulk transfer shares the seconds: a taken id is drawn again.
    TRY(db::insert_with_fresh_id(
        conn, kInsertLine, [timestamp] { return fmt::format("TRFL-{}-{}", timestamp, platform::uuid_prefix(8)); },
        transfer_id, line.product_id, line.quantity));

    auto lower = TRY(conn.prepare(kLowerStock));
    TRY_VOID(lower.bind_all(line.quantity, timestamp, from, line.product_id));
    auto lowered = TRY(run_changes(lower));
    // The stock read alone does not prove that a row was lowered. Going on after a count of 0
    // would raise the destination without taking anything from the source.
    if (lowered == 0) return std::unexpected(db::DbError::validation("Çıkış deposu stok kaydı güncellenemedi"));

    auto raise = TRY(conn.prepare(kRaiseStock));
    TRY_VOID(raise.bind_all(line.quantity, timestamp, to, line.product_id));
    auto raised = TRY(run_changes(raise));
    // The destination has no row for this product yet, so one is created holding just the moved
    // quantity: moving 5 there starts it at 5.
    if (raised == 0) TRY(insert_timed_stock_row(conn, {to, line.product_id, line.quantity, timestamp}));
    // Runs after both sides have changed, so it sees this line's full effect, and its failure
    // still comes before the commit.
    TRY_VOID(check_product_stock_total(conn, line.product_id));
  }
  TRY_VOID(db::commit_transaction(tx));
  return transfer_id;
}

std::expected<std::string, std::string> erp_execute_stock_transfer(const db::DbState& db, const std::string& from,
                                                                   const std::string& to, const std::string& product_id,
                                                                   double quantity,
                                                                   const std::optional<std::string>& notes) {
  if (from == to) return std::unexpected(std::string("Çıkış ve giriş deposu aynı olamaz"));
  // NaN compares false with everything, so the test for zero or less would let it through without
  // the finite check.
  if (!std::isfinite(quantity) || quantity <= 0) return std::unexpected(std::string("Transfer miktarı pozitif olmalıdır"));
  if (auto refused = platform::quantity_refusal(quantity, "Transfer miktarı")) {
    return std::unexpected(db::DbError::validation(std::move(*refused)).display());
  }
  std::string id = new_transfer_id();
  auto r = db.write([=](db::Connection& c) {
    return execute_transfer_job(c, from, to, id, {TransferLine{product_id, quantity}}, notes, platform::unix_now(),
                                false);
  });
  if (!r) return std::unexpected(r.error().display());
  return std::move(*r);
}

std::expected<std::string, std::string> erp_execute_bulk_stock_transfer(
    const db::DbState& db, const std::string& from, const std::string& to,
    const std::vector<StockTransferItemInput>& items, const std::optional<std::string>& notes) {
  if (from == to) return std::unexpected(std::string("Çıkış ve giriş deposu aynı olamaz"));
  std::vector<TransferLine> lines;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    // Items without a positive, finite quantity are skipped, while one over the quantity bound
    // refuses the whole list. The row number in that text counts skipped items too: for quantities
    // 0, 5 and an oversized third, it names row 3.
    if (!std::isfinite(item.quantity) || item.quantity <= 0) continue;
    if (auto refused = platform::quantity_refusal(item.quantity, fmt::format("{}. satırın transfer miktarı", i + 1))) {
      return std::unexpected(db::DbError::validation(std::move(*refused)).display());
    }
    lines.push_back({item.product_id, item.quantity});
  }
  if (lines.empty()) {
    return std::unexpected(std::string("Transfer listesinde geçerli pozitif miktarda en az bir ürün bulunmalıdır"));
  }
  // One clock reading serves the transfer id, the line ids and the stored timestamps.
  const std::int64_t seconds = platform::unix_now();
  std::string id = fmt::format("TRF-{}-{}", seconds, platform::uuid_prefix(8));
  auto r = db.write([=, lines = std::move(lines)](db::Connection& c) {
    return execute_transfer_job(c, from, to, id, lines, notes, seconds, true);
  });
  if (!r) return std::unexpected(r.error().display());
  return std::move(*r);
}

}  // namespace pelvaro::inventory
