#include "db/stock_totals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/value_rules.hpp"

namespace pelvaro::db {
namespace {

// The quantity is kept as the sum of the rows' whole parts (an exact
// integer) and the sum of their fractions, so that a shop counting whole
// pieces gets the exact figure however many changes were added to it.
//
// A model's pieces are its variants': a stock row of the model itself (one
// without a variant, which no road writes but an older file may hold) is
// stock of nothing and counts in no figure, as in the product list. `row`
// names the stock row, `type` its product's type.
std::string counted_row(const std::string& row, const std::string& type) {
  return "(" + row + ".variant_id IS NOT NULL OR " + type + " <> 'VARIANT')";
}

// A product's stock as the tables hold it now: its counted warehouse rows
// (through the stock rows' product index) and, for a model, its variants'
// pieces (through the variants' model index). `pid` names the product,
// `type` its type.
std::string stock_now(const std::string& pid, const std::string& type) {
  return "(COALESCE((SELECT SUM(o.quantity) FROM main.warehouse_stocks o WHERE o.product_id = " + pid + " AND " +
         counted_row("o", type) + "), 0) + "
         "COALESCE((SELECT SUM(ov.stock_quantity) FROM main.product_variants ov WHERE ov.template_id = " + pid +
         "), 0))";
}

// 1 when a product at `level` holding `stock` is critical: a level above
// zero and its whole stock at or below it (the stock list's rule).
std::string critical_at(const std::string& level, const std::string& stock) {
  return "(CASE WHEN " + level + " > 0 AND " + stock + " <= " + level + " THEN 1 ELSE 0 END)";
}

// How the product `pid` (the trigger's `p`) at level `level` moved in or
// out of the critical ones by a change that added `delta` to its stock
// (already in the tables). Its stock is summed once, and only for a product
// with a level: each sum reads all of its rows (a model's in every
// warehouse and its variants).
std::string critical_change(const std::string& level, const std::string& pid, const std::string& delta) {
  return "(CASE WHEN " + level + " > 0 THEN (SELECT (now.stock <= " + level + ") - (now.stock - (" + delta +
         ") <= " + level + ") FROM (SELECT " + stock_now(pid, "p.product_type") + " AS stock LIMIT 1) AS now) ELSE 0 END)";
}

std::string positive_cost(const std::string& q, const std::string& price) {
  return "CASE WHEN " + q + " > 0 THEN COALESCE(CAST(ROUND(" + q + " * " + price + ") AS INTEGER), 0) ELSE 0 END";
}

// Adds to the figures what `terms` (over the product row p: whole pieces,
// fraction, cost, and the move in or out of the critical ones) come to for
// the product that `product` finds (nothing when none does), while the
// figures are trusted or gather a recount's changes and no batch keeps them
// itself, and when `when` holds. One statement, without a join: an UPDATE …
// FROM gathers its rows in a table of its own first, once for every stock
// row that a sale's line changes.
struct Terms {
  std::string whole = "0";
  std::string fraction = "0.0";
  std::string cost = "0";
  std::string critical = "0";
};
std::string add_share(const Terms& terms, const std::string& product, const std::string& when = "true") {
  return "UPDATE kept_stock_totals SET (whole_quantity, fraction_quantity, stock_cost, critical_products) = "
         "(SELECT whole_quantity + COALESCE(SUM(" + terms.whole + "), 0), "
         "fraction_quantity + COALESCE(SUM(" + terms.fraction + "), 0.0), "
         "stock_cost + COALESCE(SUM(" + terms.cost + "), 0), "
         "critical_products + COALESCE(SUM(" + terms.critical + "), 0) "
         "FROM main.products p WHERE " + product + ") "
         "WHERE " + when + " AND (trusted OR counting) AND NOT batch;";
}

// The active product p of stock row `row` (OLD or NEW), when the row counts.
std::string row_product(const std::string& row) {
  return "p.id = " + row + ".product_id AND p.is_active = 1 AND " + counted_row(row, "p.product_type");
}

// A stock row's share: its quantity and cost while its product is active
// and the row counts, and the product's move in or out of the critical
// ones. `row` is OLD or NEW; `sign` adds or takes back.
std::string row_share(const std::string& row, const std::string& sign, const std::string& when = "true") {
  const std::string q = row + ".quantity";
  return add_share({sign + " * CAST(" + q + " AS INTEGER)", sign + " * (" + q + " - CAST(" + q + " AS INTEGER))",
                    sign + " * " + positive_cost(q, "p.purchase_price"),
                    critical_change("p.min_stock_level", row + ".product_id", sign + " * " + q)},
                   row_product(row), when);
}

// The change of a row whose product and variant stay the same: the share of its old
// quantity taken back and that of its new one added in one statement (a
// sale's stock update, once per line).
std::string requantified_share(const std::string& when) {
  const std::string before = "OLD.quantity";
  const std::string after = "NEW.quantity";
  return add_share({"CAST(" + after + " AS INTEGER) - CAST(" + before + " AS INTEGER)",
                    "(" + after + " - CAST(" + after + " AS INTEGER)) - (" + before + " - CAST(" + before +
                        " AS INTEGER))",
                    positive_cost(after, "p.purchase_price") + " - " + positive_cost(before, "p.purchase_price"),
                    critical_change("p.min_stock_level", "NEW.product_id", after + " - " + before)},
                   row_product("NEW"), when);
}

// A variant's share, counted for its model's product while that is active:
// its pieces, their cost at the variant's cost price, and the product's move
// in or out of the critical ones. `v` is OLD or NEW.
std::string variant_share(const std::string& v, const std::string& sign, const std::string& when = "true") {
  const std::string q = v + ".stock_quantity";
  return add_share({sign + " * " + q, "0.0", sign + " * " + positive_cost(q, v + ".cost_price"),
                    critical_change("p.min_stock_level", v + ".template_id", sign + " * " + q)},
                   "p.id = " + v + ".template_id AND p.is_active = 1", when);
}

// A variant whose model stays the same: its old share taken back and its new
// one added in one statement (a sale's or a matrix entry's stock update).
std::string revalued_variant_share(const std::string& when) {
  return add_share({"NEW.stock_quantity - OLD.stock_quantity", "0.0",
                    positive_cost("NEW.stock_quantity", "NEW.cost_price") + " - " +
                        positive_cost("OLD.stock_quantity", "OLD.cost_price"),
                    critical_change("p.min_stock_level", "NEW.template_id", "NEW.stock_quantity - OLD.stock_quantity")},
                   "p.id = NEW.template_id AND p.is_active = 1", when);
}

// A product's share over all its stock rows and its variants, with the
// product's values `row` (OLD or NEW).
std::string product_share(const std::string& row, const std::string& sign) {
  const std::string price = row + ".purchase_price";
  const std::string level = row + ".min_stock_level";
  const std::string type = row + ".product_type";
  return "UPDATE kept_stock_totals SET "
         "whole_quantity = whole_quantity + " + sign + " * (a.whole + v.whole), "
         "fraction_quantity = fraction_quantity + " + sign + " * a.fraction, "
         "stock_cost = stock_cost + " + sign + " * (a.cost + v.cost), "
         "critical_products = critical_products + " + sign + " * " + critical_at(level, stock_now(row + ".id", type)) +
         ", "
         "active_products = active_products + " + sign + " "
         "FROM (SELECT COALESCE(SUM(CAST(quantity AS INTEGER)), 0) AS whole, "
         "COALESCE(SUM(quantity - CAST(quantity AS INTEGER)), 0.0) AS fraction, "
         "TOTAL(CASE WHEN quantity > 0 THEN CAST(ROUND(quantity * " + price + ") AS INTEGER) END) AS cost "
         "FROM main.warehouse_stocks s WHERE s.product_id = " + row + ".id AND " + counted_row("s", type) + ") AS a, "
         "(SELECT COALESCE(SUM(stock_quantity), 0) AS whole, "
         "TOTAL(CASE WHEN stock_quantity > 0 THEN stock_quantity * cost_price END) AS cost "
         "FROM main.product_variants WHERE template_id = " + row + ".id) AS v "
         "WHERE " + row + ".is_active = 1;";
}

// The triggers add while the figures are trusted or gather a recount's
// changes, and no batch keeps them itself. An update of a row's quantity
// and one of the product it belongs to have triggers of their own, each
// named for its columns: a sale's line, which sets the quantity alone, runs
// one trigger of one statement for its stock row and one for its variant.
// Each statement looks at its own kind of change first (a constant of the
// row, read once), and at the flags in the one row it updates; an update
// that sets both kinds of columns runs both, and the one of its kind adds.
constexpr const char* kTrusted =
    " WHEN (SELECT (trusted OR counting) AND NOT batch FROM kept_stock_totals) BEGIN ";
constexpr const char* kSameProduct = "OLD.product_id IS NEW.product_id AND OLD.variant_id IS NEW.variant_id";
constexpr const char* kOtherProduct = "(OLD.product_id IS NOT NEW.product_id OR OLD.variant_id IS NOT NEW.variant_id)";
constexpr const char* kSameModel = "OLD.template_id IS NEW.template_id";
constexpr const char* kOtherModel = "OLD.template_id IS NOT NEW.template_id";

// The triggers' names (keeping_sql makes each quantity trigger beside its
// table's move).
constexpr std::array kTriggers{
    "kept_stock_row_added",       "kept_stock_row_moved",       "kept_stock_row_removed",
    "kept_stock_product_added",   "kept_stock_product_changed", "kept_stock_product_removed",
    "kept_stock_variant_added",   "kept_stock_variant_moved",   "kept_stock_variant_removed",
    "kept_stock_row_requantified", "kept_stock_variant_revalued"};

std::string keeping_sql() {
  return std::string(
             // counting: the figures gather the changes since the snapshot of
             // recount number `recount`, begun at `data_version`.
             "CREATE TEMP TABLE IF NOT EXISTS kept_stock_totals ("
             "one INTEGER PRIMARY KEY CHECK (one = 1), trusted INTEGER NOT NULL, data_version INTEGER NOT NULL, "
             "whole_quantity INTEGER NOT NULL, fraction_quantity REAL NOT NULL, critical_products INTEGER NOT NULL, "
             "stock_cost INTEGER NOT NULL, active_products INTEGER NOT NULL, counting INTEGER NOT NULL, "
             "recount INTEGER NOT NULL, batch INTEGER NOT NULL);"
             "INSERT OR IGNORE INTO kept_stock_totals VALUES (1, 0, 0, 0, 0.0, 0, 0, 0, 0, 0, 0);") +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[0] + " AFTER INSERT ON main.warehouse_stocks" + kTrusted +
         row_share("NEW", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[1] + " AFTER UPDATE OF product_id, variant_id "
         "ON main.warehouse_stocks BEGIN " + row_share("OLD", "-1", kOtherProduct) +
         row_share("NEW", "1", kOtherProduct) + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[9] + " AFTER UPDATE OF quantity ON main.warehouse_stocks BEGIN " +
         requantified_share(kSameProduct) + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[2] + " AFTER DELETE ON main.warehouse_stocks" + kTrusted +
         row_share("OLD", "-1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[3] + " AFTER INSERT ON main.products" + kTrusted +
         product_share("NEW", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[4] + " AFTER UPDATE OF id, is_active, purchase_price, "
         "min_stock_level, product_type ON main.products" + kTrusted +
         product_share("OLD", "-1") + product_share("NEW", "1") + " END;" +
         // Before the row goes: its stock rows are still there to take back
         // (the rows that go with it then find no product and add nothing).
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[5] + " BEFORE DELETE ON main.products" + kTrusted +
         product_share("OLD", "-1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[6] + " AFTER INSERT ON main.product_variants" + kTrusted +
         variant_share("NEW", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[7] + " AFTER UPDATE OF template_id ON main.product_variants "
         "BEGIN " + variant_share("OLD", "-1", kOtherModel) + variant_share("NEW", "1", kOtherModel) + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[10] + " AFTER UPDATE OF stock_quantity, cost_price "
         "ON main.product_variants BEGIN " + revalued_variant_share(kSameModel) + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS " + kTriggers[8] + " AFTER DELETE ON main.product_variants" + kTrusted +
         variant_share("OLD", "-1") + " END;";
}

// Stock costs are summed as doubles (TOTAL, never SUM's integer overflow
// error): exact while the sum stays within the money bound, and a stock
// valued past it (a price near the bound times many pieces) still answers.
// In C++ they saturate instead of wrapping.
std::int64_t saturated(double kurus) {
  if (std::isnan(kurus)) return 0;
  constexpr double top = 9223372036854775807.0;  // 2^63, past every int64
  if (kurus >= top) return std::numeric_limits<std::int64_t>::max();
  if (kurus <= -top) return std::numeric_limits<std::int64_t>::min();
  return std::llround(kurus);
}

std::int64_t saturated_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturated_sub(std::int64_t a, std::int64_t b) {
  std::int64_t diff = 0;
  if (!__builtin_sub_overflow(a, b, &diff)) return diff;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

struct Counted : StockShare {
  // The cost as the figures show it: at most the money bound.
  StockTotals totals() const {
    return {static_cast<double>(whole) + fraction, critical, std::min(cost, platform::kMaxMoney), active};
  }
};

// The shares of the active products that `where` (a fixed condition on p,
// its values `args`) names; the full count without one.
template <class... Args>
[[nodiscard]] DbResult<Counted> count(Connection& conn, std::string_view where = {}, const Args&... args) {
  auto st = TRY(conn.prepare_cached(
      "SELECT COALESCE(SUM(CAST(ws.quantity AS INTEGER)), 0), "
      "COALESCE(SUM(ws.quantity - CAST(ws.quantity AS INTEGER)), 0.0), "
      "TOTAL(CASE WHEN ws.quantity > 0 THEN CAST(ROUND(ws.quantity * p.purchase_price) AS INTEGER) END) "
      "FROM main.warehouse_stocks ws JOIN main.products p ON ws.product_id = p.id WHERE p.is_active = 1 AND " +
      counted_row("ws", "p.product_type") + std::string(where)));
  TRY_VOID(st.bind_all(args...));
  Counted c;
  if (TRY(st.step())) {
    c.whole = st.get_int64(0);
    c.fraction = st.get_double(1);
    c.cost = saturated(st.get_double(2));
  }
  auto variants = TRY(conn.prepare_cached(
      "SELECT COALESCE(SUM(v.stock_quantity), 0), "
      "TOTAL(CASE WHEN v.stock_quantity > 0 THEN v.stock_quantity * v.cost_price END) "
      "FROM main.products p JOIN main.product_variants v ON v.template_id = p.id WHERE p.is_active = 1" +
      std::string(where)));
  TRY_VOID(variants.bind_all(args...));
  if (TRY(variants.step())) {
    c.whole += variants.get_int64(0);
    c.cost = saturated_add(c.cost, saturated(variants.get_double(1)));
  }
  auto products = TRY(conn.prepare_cached("SELECT COUNT(*), COALESCE(SUM(" +
                                          critical_at("p.min_stock_level", stock_now("p.id", "p.product_type")) +
                                          "), 0) FROM main.products p WHERE p.is_active = 1" + std::string(where)));
  TRY_VOID(products.bind_all(args...));
  if (TRY(products.step())) {
    c.active = products.get_int64(0);
    c.critical = products.get_int64(1);
  }
  return c;
}

void add(StockShare& to, const StockShare& s) {
  to.whole += s.whole;
  to.fraction += s.fraction;
  to.critical += s.critical;
  to.cost = saturated_add(to.cost, s.cost);
  to.active += s.active;
}

[[nodiscard]] DbResult<std::int64_t> data_version(Connection& conn) {
  auto st = TRY(conn.prepare_cached("PRAGMA main.data_version"));
  return TRY(st.step()) ? st.get_int64(0) : 0;
}

// Whether the kept figures follow the file as it stands: trusted, or
// gathering a recount's changes, and no other connection has written since.
[[nodiscard]] DbResult<bool> kept_and_current(Connection& conn) {
  const std::int64_t version = TRY(data_version(conn));
  auto st = TRY(conn.prepare_cached("SELECT (trusted OR counting) AND data_version = ?1 FROM kept_stock_totals"));
  TRY_VOID(st.bind_all(version));
  return TRY(st.step()) && st.get_int64(0) != 0;
}

// Whether the connection has made the kept figures' table (and so their
// triggers) yet.
[[nodiscard]] DbResult<bool> has_kept_stock_totals(Connection& conn) {
  auto kept = TRY(conn.prepare_cached("SELECT 1 FROM temp.sqlite_schema WHERE name = 'kept_stock_totals'"));
  return kept.step();
}

}  // namespace

DbResult<void> keep_stock_totals(Connection& conn) {
  if (TRY(has_kept_stock_totals(conn))) return {};
  // The table and every trigger, or none of them.
  auto sp = TRY(Savepoint::begin(conn, "kept_stock_totals_made"));
  TRY_VOID(conn.exec(keeping_sql()));
  return sp.release();
}

DbResult<StockTotals> count_stock_totals(Connection& conn) {
  auto tx = TRY(Transaction::begin_read(conn));
  const Counted c = TRY(count(conn));
  TRY_VOID(tx.commit());
  return c.totals();
}

DbResult<StockShare> count_stock_share(Connection& conn) { return TRY(count(conn)); }

DbResult<KeptOrRecount> kept_stock_totals_or_recount(Connection& conn, Connection& reader) {
  // Outside a transaction the reader would let go of the snapshot at once.
  if (!reader.in_transaction()) return std::unexpected(DbError::internal("Sayım için okuma işlemi açık değil"));
  TRY_VOID(keep_stock_totals(conn));
  const std::int64_t version = TRY(data_version(conn));
  {
    auto st = TRY(conn.prepare_cached(
        "SELECT trusted = 1 AND data_version = ?1, whole_quantity, fraction_quantity, critical_products, stock_cost, "
        "active_products FROM kept_stock_totals"));
    TRY_VOID(st.bind_all(version));
    if (TRY(st.step()) && st.get_int64(0) != 0) {
      const Counted kept{{st.get_int64(1), st.get_double(2), st.get_int64(3), st.get_int64(4), st.get_int64(5)}};
      return KeptOrRecount{kept.totals(), 0};
    }
  }
  {
    auto st = TRY(conn.prepare_cached(
        "UPDATE kept_stock_totals SET trusted = 0, counting = 1, recount = recount + 1, data_version = ?1, "
        "whole_quantity = 0, fraction_quantity = 0.0, critical_products = 0, stock_cost = 0, active_products = 0 "
        "RETURNING recount"));
    TRY_VOID(st.bind_all(version));
    if (!TRY(st.step())) return std::unexpected(DbError::no_rows());
    const std::int64_t recount = st.get_int64(0);
    TRY_VOID(st.step());
    // The reader's first read takes its snapshot: the file as the writer
    // leaves it between two jobs, every change after it gathered above.
    auto first = TRY(reader.prepare_cached("SELECT 1 FROM main.products LIMIT 1"));
    (void)TRY(first.step());
    return KeptOrRecount{std::nullopt, recount};
  }
}

DbResult<StockTotals> settle_stock_recount(Connection& conn, std::int64_t recount, const StockShare& counted) {
  const std::int64_t version = TRY(data_version(conn));
  auto st = TRY(conn.prepare_cached(
      "UPDATE kept_stock_totals SET trusted = 1, counting = 0, whole_quantity = whole_quantity + ?3, "
      "fraction_quantity = fraction_quantity + ?4, critical_products = critical_products + ?5, "
      "stock_cost = stock_cost + ?6, active_products = active_products + ?7 "
      "WHERE counting = 1 AND recount = ?1 AND data_version = ?2 "
      "RETURNING whole_quantity, fraction_quantity, critical_products, stock_cost, active_products"));
  TRY_VOID(st.bind_all(recount, version, counted.whole, counted.fraction, counted.critical, counted.cost,
                       counted.active));
  if (TRY(st.step())) {
    const Counted kept{{st.get_int64(0), st.get_double(1), st.get_int64(2), st.get_int64(3), st.get_int64(4)}};
    TRY_VOID(st.step());
    return kept.totals();
  }
  // Another connection wrote meanwhile: what this recount gathered is of no
  // use (a later recount's is left to it).
  auto stop = TRY(conn.prepare_cached("UPDATE kept_stock_totals SET counting = 0 WHERE recount = ?1"));
  TRY_VOID(stop.bind_all(recount));
  TRY_VOID(stop.run());
  return Counted{counted}.totals();
}

DbResult<StockTotals> stock_totals(const DbState& db, Connection& reader) {
  auto tx = TRY(Transaction::begin_read(reader));
  const KeptOrRecount kept =
      TRY(db.write([&reader](Connection& c) { return kept_stock_totals_or_recount(c, reader); }));
  if (kept.kept) return *kept.kept;
  const StockShare counted = TRY(count_stock_share(reader));
  TRY_VOID(tx.commit());
  return db.write([&](Connection& c) { return settle_stock_recount(c, kept.recount, counted); });
}

DbResult<StockTotalsBatch> StockTotalsBatch::begin(Connection& conn) {
  if (!TRY(has_kept_stock_totals(conn))) return StockTotalsBatch(nullptr);
  StockTotalsBatch batch(&conn);
  batch.keeping_ = TRY(kept_and_current(conn));
  {
    auto st = TRY(conn.prepare_cached("SELECT COALESCE(MAX(rowid), 0) + 1 FROM main.products"));
    if (TRY(st.step())) batch.first_added_ = st.get_int64(0);
  }
  TRY_VOID(conn.exec("UPDATE kept_stock_totals SET batch = 1"));
  return batch;
}

StockTotalsBatch::StockTotalsBatch(StockTotalsBatch&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      keeping_(other.keeping_),
      first_added_(other.first_added_),
      changed_(std::move(other.changed_)),
      before_(other.before_) {}

StockTotalsBatch::~StockTotalsBatch() {
  // Not finished: the triggers back, and the figures counted at the next
  // read (a rollback takes both back, with the drop).
  if (conn_) (void)conn_->exec("UPDATE kept_stock_totals SET trusted = 0, counting = 0, batch = 0");
}

DbResult<void> StockTotalsBatch::before_changing(const std::string& product_id) {
  if (!conn_ || !keeping_ || changed_.contains(product_id)) return {};
  auto st = TRY(conn_->prepare_cached("SELECT rowid FROM main.products WHERE id = ?1"));
  TRY_VOID(st.bind_all(product_id));
  if (!TRY(st.step()) || st.get_int64(0) >= first_added_) return {};
  st.reset();
  add(before_, TRY(count(*conn_, " AND p.id = ?1", product_id)));
  changed_.insert(product_id);
  return {};
}

DbResult<void> StockTotalsBatch::finish() {
  if (!conn_) return {};
  if (keeping_) {
    StockShare after = TRY(count(*conn_, " AND p.rowid >= ?1", first_added_));
    for (const std::string& id : changed_) add(after, TRY(count(*conn_, " AND p.id = ?1", id)));
    auto st = TRY(conn_->prepare_cached(
        "UPDATE kept_stock_totals SET whole_quantity = whole_quantity + ?1, "
        "fraction_quantity = fraction_quantity + ?2, critical_products = critical_products + ?3, "
        "stock_cost = stock_cost + ?4, active_products = active_products + ?5"));
    TRY_VOID(st.bind_all(after.whole - before_.whole, after.fraction - before_.fraction,
                         after.critical - before_.critical, saturated_sub(after.cost, before_.cost), after.active - before_.active));
    TRY_VOID(st.run());
  }
  TRY_VOID(conn_->exec("UPDATE kept_stock_totals SET batch = 0"));
  conn_ = nullptr;
  return {};
}

}  // namespace pelvaro::db
