/*
 * Keeps one cart in two tables, the lines in draft_cart_items and the discount and sale id in
 * draft_cart_meta, and replaces, clears or reloads it as a whole. Saving and loading both look the
 * sale id up in the sales table, so a cart whose sale is recorded is neither kept nor shown. The
 * write, wipe and read functions begin their own transaction; forget_draft_of_sale begins none and
 * counts on the caller's.
 */
#include "sales/draft_cart.hpp"

#include <algorithm>
#include <string>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/clock.hpp"
#include "platform/number_text.hpp"
#include "queries/row.hpp"
#include "queries/runner.hpp"

namespace pelvaro::sales {
namespace {

// The placeholders follow the argument order of bind_all in write_draft_cart, so a new column has
// to be added in both places.
constexpr std::string_view kInsertLine =
    "INSERT INTO draft_cart_items (line_id, variant_id, sku, product_name, unit_price, quantity, tax_rate, "
    "line_discount, sort_order, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr std::string_view kUpsertDiscount =
    "INSERT OR REPLACE INTO draft_cart_meta (key, value, updated_at) VALUES ('global_discount', ?1, ?2)";
// map_line reads these columns by position, 0 to 8; sort_order is needed for the ordering alone
// and is not selected.
constexpr std::string_view kSelectLines =
    "SELECT line_id, variant_id, sku, product_name, unit_price, quantity, tax_rate, line_discount, created_at "
    "FROM draft_cart_items ORDER BY sort_order ASC";
constexpr std::string_view kSelectDiscount = "SELECT value FROM draft_cart_meta WHERE key = 'global_discount';";
constexpr std::string_view kUpsertSaleId =
    "INSERT OR REPLACE INTO draft_cart_meta (key, value, updated_at) VALUES ('sale_id', ?1, ?2)";
constexpr std::string_view kDeleteSaleId = "DELETE FROM draft_cart_meta WHERE key = 'sale_id'";
// The draft's sale id, with whether a sale under it is recorded.
constexpr std::string_view kSelectSaleId =
    "SELECT m.value, EXISTS (SELECT 1 FROM sales s WHERE s.id = m.value) FROM draft_cart_meta m "
    "WHERE m.key = 'sale_id'";

// A missing row comes back as an empty optional, so false means "not recorded" while a failed
// query stays an error.
[[nodiscard]] db::DbResult<bool> sale_recorded(db::Connection& conn, std::string_view sale_id) {
  auto found = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT 1 FROM sales WHERE id = ?1", [](const queries::Row&) -> db::DbResult<int> { return 1; }, sale_id)));
  return found.has_value();
}

struct StoredLine {
  CartLineInput line;
  std::int64_t created_at = 0;
};

// The first unreadable column returns its error, so a half-filled line is never handed on.
[[nodiscard]] db::DbResult<StoredLine> map_line(const queries::Row& r) {
  StoredLine s;
  s.line.line_id = TRY(r.text(0));
  s.line.variant_id = TRY(r.text(1));
  s.line.sku = TRY(r.text(2));
  s.line.product_name = TRY(r.text(3));
  s.line.unit_price = TRY(r.integer(4));
  s.line.quantity = TRY(r.integer(5));
  s.line.tax_rate = TRY(r.integer(6));
  s.line.line_discount = TRY(r.integer(7));
  s.created_at = TRY(r.integer(8));
  return s;
}

}  // namespace

db::DbResult<void> write_draft_cart(db::Connection& conn, std::span<const CartLineInput> lines,
                                    std::int64_t global_discount, const std::optional<std::string>& sale_id) {
  const std::int64_t now = platform::unix_now();
  // An empty id counts as no id: the save then skips the sold check and removes a stored sale_id.
  const bool has_sale_id = sale_id && !sale_id->empty();
  auto tx = TRY(db::Transaction::begin(conn));
  // A save that arrives after its cart was sold (the page's last write and
  // the sale crossed) must not bring the sold cart back.
  if (has_sale_id && TRY(sale_recorded(conn, *sale_id))) {
    TRY_VOID(conn.exec("DELETE FROM draft_cart_items"));
    TRY_VOID(conn.exec("DELETE FROM draft_cart_meta"));
    // The incoming lines are dropped here, yet the caller gets plain success once the clearing is
    // committed.
    return tx.commit();
  }
  // Final only with the commit at the end; a failing insert returns before it, and the old lines
  // stay.
  TRY_VOID(conn.exec("DELETE FROM draft_cart_items"));
  {
    auto insert = TRY(conn.prepare_cached(kInsertLine));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      // SQLite refuses new bindings on a statement that was stepped and not reset, so the reset
      // has to come before the bind.
      insert.reset();
      // The index goes into sort_order, so three lines get 0, 1 and 2 and load in that order even
      // though they share one created_at.
      TRY_VOID(insert.bind_all(l.line_id, l.variant_id, l.sku, l.product_name, l.unit_price, l.quantity, l.tax_rate,
                               l.line_discount, static_cast<std::int64_t>(i), now));
      TRY_VOID(insert.run());
    }
  }
  {
    auto upsert = TRY(conn.prepare_cached(kUpsertDiscount));
    // The value column also holds the sale id, so the discount is stored as decimal text: 1250
    // becomes "1250", which draft_cart_global_discount reads back.
    TRY_VOID(upsert.bind_all(std::to_string(global_discount), now));
    TRY_VOID(upsert.run());
  }
  if (has_sale_id) {
    auto upsert = TRY(conn.prepare_cached(kUpsertSaleId));
    TRY_VOID(upsert.bind_all(*sale_id, now));
    TRY_VOID(upsert.run());
  } else {
    // Without this, the id of an earlier save would stay behind, and read_draft_cart would hide
    // the new cart once that other sale is recorded.
    TRY_VOID(conn.exec(kDeleteSaleId));
  }
  return tx.commit();
}

// Clears the draft only if its stored sale_id equals this one, so a cart saved under another id,
// or under none, survives the sale. The two deletes hold together only inside the caller's
// transaction.
db::DbResult<void> forget_draft_of_sale(db::Connection& conn, std::string_view sale_id) {
  auto kept = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT 1 FROM draft_cart_meta WHERE key = 'sale_id' AND value = ?1",
      [](const queries::Row&) -> db::DbResult<int> { return 1; }, sale_id)));
  if (!kept) return {};
  TRY_VOID(conn.exec("DELETE FROM draft_cart_items"));
  return conn.exec("DELETE FROM draft_cart_meta");
}

db::DbResult<void> wipe_draft_cart(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY_VOID(conn.exec("DELETE FROM draft_cart_items"));
  TRY_VOID(conn.exec("DELETE FROM draft_cart_meta"));
  return tx.commit();
}

// Steps the statement once, so it must arrive ready to run from its start. Text that read_decimal
// cannot read counts as 0, not as an error.
db::DbResult<std::int64_t> draft_cart_global_discount(db::Statement& stmt) {
  const bool has_row = TRY(stmt.step());
  if (!has_row) return std::unexpected(db::DbError::no_rows());
  const std::string text = TRY(queries::Row(stmt).text(0));
  return platform::read_decimal(text).value_or(0);
}

db::DbResult<std::optional<DraftCart>> read_draft_cart(db::Connection& conn) {
  // One read transaction: the lines and the discount come from the same save.
  auto tx = TRY(db::Transaction::begin(conn));
  auto rows = TRY(queries::query_list(conn, kSelectLines, map_line));
  // The lines decide whether there is a draft: a discount or sale id stored without lines still
  // loads as none.
  if (rows.empty()) return std::optional<DraftCart>{};
  auto sale = TRY(queries::or_absent(queries::query_row(
      conn, kSelectSaleId, [](const queries::Row& r) -> db::DbResult<std::pair<std::string, std::int64_t>> {
        return std::pair{TRY(r.text(0)), TRY(r.integer(1))};
      })));
  // A cart already sold is never shown as open.
  if (sale && sale->second != 0) return std::optional<DraftCart>{};

  DraftCart draft;
  draft.items.reserve(rows.size());
  for (auto& row : rows) {
    // write_draft_cart stamps one time on all lines of a save, so the largest created_at is the
    // time of that save.
    draft.updated_at = std::max(draft.updated_at, row.created_at);
    draft.items.push_back(std::move(row.line));
  }
  // A discount that cannot be read leaves the field at its default and the cart still loads,
  // whereas a failure on the lines or the sale id is returned.
  if (auto stmt = conn.prepare_cached(kSelectDiscount)) {
    if (auto discount = draft_cart_global_discount(*stmt)) draft.global_discount = *discount;
  }
  if (sale) draft.sale_id = std::move(sale->first);
  return std::optional<DraftCart>(std::move(draft));
}

db::DbResult<std::optional<DraftCart>> pooled_draft_cart(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return read_draft_cart(c); });
}

}  // namespace pelvaro::sales
