#include "db/stock_totals.hpp"

#include <string>

#include "db/transaction.hpp"
#include "db/try.hpp"

namespace pelvaro::db {
namespace {

// The quantity is kept as the sum of the rows' whole parts (an exact
// integer) and the sum of their fractions, so that a shop counting whole
// pieces gets the exact figure however many changes were added to it.
//
// A stock row's share: its quantity and cost while its product is active,
// and its product counted as critical when this row is at or below the
// product's level and no other row of the product is. `q`, `pid` and `rid`
// name the row's quantity, product and rowid in the trigger; `sign` adds or
// takes back. The other rows are found through the product's stock index.
std::string row_share(const std::string& q, const std::string& pid, const std::string& rid, const std::string& sign) {
  return "UPDATE kept_stock_totals SET "
         "whole_quantity = whole_quantity + " + sign + " * CAST(" + q + " AS INTEGER), "
         "fraction_quantity = fraction_quantity + " + sign + " * (" + q + " - CAST(" + q + " AS INTEGER)), "
         "stock_cost = stock_cost + " + sign + " * CASE WHEN " + q + " > 0 THEN COALESCE(CAST(ROUND(" + q +
         " * p.purchase_price) AS INTEGER), 0) ELSE 0 END, "
         "critical_products = critical_products + CASE WHEN p.min_stock_level > 0 AND " + q +
         " <= p.min_stock_level AND NOT EXISTS (SELECT 1 FROM main.warehouse_stocks o WHERE o.product_id = " + pid +
         " AND o.quantity <= p.min_stock_level AND o.rowid <> " + rid + ") THEN " + sign + " ELSE 0 END "
         "FROM main.products p WHERE p.id = " + pid + " AND p.is_active = 1;";
}

// A product's share over all its stock rows, with the product's values
// `row` (OLD or NEW).
std::string product_share(const std::string& row, const std::string& sign) {
  const std::string price = row + ".purchase_price";
  const std::string level = row + ".min_stock_level";
  return "UPDATE kept_stock_totals SET "
         "whole_quantity = whole_quantity + " + sign + " * a.whole, "
         "fraction_quantity = fraction_quantity + " + sign + " * a.fraction, "
         "stock_cost = stock_cost + " + sign + " * a.cost, "
         "critical_products = critical_products + " + sign + " * a.critical, "
         "active_products = active_products + " + sign + " "
         "FROM (SELECT COALESCE(SUM(CAST(quantity AS INTEGER)), 0) AS whole, "
         "COALESCE(SUM(quantity - CAST(quantity AS INTEGER)), 0.0) AS fraction, "
         "COALESCE(SUM(CASE WHEN quantity > 0 THEN CAST(ROUND(quantity * " + price + ") AS INTEGER) END), 0) AS cost, "
         "COALESCE(MAX(CASE WHEN " + level + " > 0 AND quantity <= " + level + " THEN 1 ELSE 0 END), 0) AS critical "
         "FROM main.warehouse_stocks WHERE product_id = " + row + ".id) AS a "
         "WHERE " + row + ".is_active = 1;";
}

constexpr const char* kTrusted = " WHEN (SELECT trusted FROM kept_stock_totals) = 1 BEGIN ";

std::string keeping_sql() {
  return std::string(
             "CREATE TEMP TABLE IF NOT EXISTS kept_stock_totals ("
             "one INTEGER PRIMARY KEY CHECK (one = 1), trusted INTEGER NOT NULL, data_version INTEGER NOT NULL, "
             "whole_quantity INTEGER NOT NULL, fraction_quantity REAL NOT NULL, critical_products INTEGER NOT NULL, "
             "stock_cost INTEGER NOT NULL, active_products INTEGER NOT NULL);"
             "INSERT OR IGNORE INTO kept_stock_totals VALUES (1, 0, 0, 0, 0.0, 0, 0, 0);") +
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_row_added AFTER INSERT ON main.warehouse_stocks" + kTrusted +
         row_share("NEW.quantity", "NEW.product_id", "NEW.rowid", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_row_changed AFTER UPDATE OF product_id, quantity "
         "ON main.warehouse_stocks" + kTrusted +
         row_share("OLD.quantity", "OLD.product_id", "NEW.rowid", "-1") +
         row_share("NEW.quantity", "NEW.product_id", "NEW.rowid", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_row_removed AFTER DELETE ON main.warehouse_stocks" + kTrusted +
         row_share("OLD.quantity", "OLD.product_id", "OLD.rowid", "-1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_product_added AFTER INSERT ON main.products" + kTrusted +
         product_share("NEW", "1") + " END;" +
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_product_changed AFTER UPDATE OF id, is_active, purchase_price, "
         "min_stock_level ON main.products" + kTrusted +
         product_share("OLD", "-1") + product_share("NEW", "1") + " END;" +
         // Before the row goes: its stock rows are still there to take back
         // (the rows that go with it then find no product and add nothing).
         "CREATE TEMP TRIGGER IF NOT EXISTS kept_stock_product_removed BEFORE DELETE ON main.products" + kTrusted +
         product_share("OLD", "-1") + " END;";
}

struct Counted {
  std::int64_t whole = 0;
  double fraction = 0.0;
  std::int64_t critical = 0;
  std::int64_t cost = 0;
  std::int64_t active = 0;
  StockTotals totals() const { return {static_cast<double>(whole) + fraction, critical, cost, active}; }
};

[[nodiscard]] DbResult<Counted> count(Connection& conn) {
  auto st = TRY(conn.prepare_cached(
      "SELECT COALESCE(SUM(CAST(ws.quantity AS INTEGER)), 0), "
      "COALESCE(SUM(ws.quantity - CAST(ws.quantity AS INTEGER)), 0.0), "
      "COUNT(DISTINCT CASE WHEN p.min_stock_level > 0 AND ws.quantity <= p.min_stock_level THEN p.id END), "
      "COALESCE(SUM(CASE WHEN ws.quantity > 0 THEN CAST(ROUND(ws.quantity * p.purchase_price) AS INTEGER) END), 0) "
      "FROM main.warehouse_stocks ws JOIN main.products p ON ws.product_id = p.id WHERE p.is_active = 1"));
  Counted c;
  if (TRY(st.step())) c = {st.get_int64(0), st.get_double(1), st.get_int64(2), st.get_int64(3)};
  auto active = TRY(conn.prepare_cached("SELECT COUNT(*) FROM main.products WHERE is_active = 1"));
  if (TRY(active.step())) c.active = active.get_int64(0);
  return c;
}

}  // namespace

DbResult<void> keep_stock_totals(Connection& conn) { return conn.exec(keeping_sql()); }

DbResult<StockTotals> count_stock_totals(Connection& conn) {
  auto tx = TRY(Transaction::begin_read(conn));
  const Counted c = TRY(count(conn));
  TRY_VOID(tx.commit());
  return c.totals();
}

DbResult<StockTotals> kept_stock_totals(Connection& conn) {
  // One snapshot: the version read is that of the rows counted.
  auto tx = TRY(Transaction::begin_read(conn));
  std::int64_t version = 0;
  {
    auto st = TRY(conn.prepare_cached("PRAGMA main.data_version"));
    if (TRY(st.step())) version = st.get_int64(0);
  }
  Counted kept;
  bool trusted = false;
  {
    auto st = TRY(conn.prepare_cached(
        "SELECT trusted = 1 AND data_version = ?1, whole_quantity, fraction_quantity, critical_products, stock_cost, "
        "active_products FROM kept_stock_totals"));
    TRY_VOID(st.bind_all(version));
    if (TRY(st.step())) {
      trusted = st.get_int64(0) != 0;
      kept = {st.get_int64(1), st.get_double(2), st.get_int64(3), st.get_int64(4), st.get_int64(5)};
    }
  }
  if (!trusted) {
    kept = TRY(count(conn));
    auto st = TRY(conn.prepare_cached(
        "UPDATE kept_stock_totals SET trusted = 1, data_version = ?1, whole_quantity = ?2, fraction_quantity = ?3, "
        "critical_products = ?4, stock_cost = ?5, active_products = ?6"));
    TRY_VOID(st.bind_all(version, kept.whole, kept.fraction, kept.critical, kept.cost, kept.active));
    TRY_VOID(st.run());
  }
  TRY_VOID(tx.commit());
  return kept.totals();
}

}  // namespace pelvaro::db
