#include "db/path_indexes.hpp"
#include "db/search_functions.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/text.hpp"

namespace pelvaro::db {
namespace {

// Each row: the index, and the search that needs it.
constexpr std::array kPathIndexes{
    // A variant's stock row in a warehouse (the sale's stock update), and
    // every stock row of a variant (the product's deletion).
    PathIndex{"idx_path_wh_stocks_variant",
              "CREATE INDEX IF NOT EXISTS idx_path_wh_stocks_variant "
              "ON warehouse_stocks (variant_id, warehouse_id) WHERE variant_id IS NOT NULL"},
    // Every stock row of a product, whatever its warehouse, with its
    // quantity (the product's deletion, stock totals per product).
    PathIndex{"idx_path_wh_stocks_product",
              "CREATE INDEX IF NOT EXISTS idx_path_wh_stocks_product ON warehouse_stocks (product_id, quantity)"},
    // A product's stock row in one warehouse with its quantity, read from
    // the index alone (the API's product list: its stock column, its
    // in-stock filter and the count of the matches, once per product).
    PathIndex{"idx_path_wh_stocks_warehouse_qty",
              "CREATE INDEX IF NOT EXISTS idx_path_wh_stocks_warehouse_qty "
              "ON warehouse_stocks (warehouse_id, product_id, quantity)"},
    // Whether a product was ever invoiced (its deletion), and the lines that
    // name a deleted product; also the foreign-key checks of that deletion.
    PathIndex{"idx_path_invoice_items_product",
              "CREATE INDEX IF NOT EXISTS idx_path_invoice_items_product ON invoice_items (product_id)"},
    PathIndex{"idx_path_transfer_lines_product",
              "CREATE INDEX IF NOT EXISTS idx_path_transfer_lines_product ON stock_transfer_lines (product_id)"},
    PathIndex{"idx_path_count_lines_product",
              "CREATE INDEX IF NOT EXISTS idx_path_count_lines_product ON stock_count_lines (product_id)"},
    // The product list's order, walked a page at a time.
    PathIndex{"idx_path_products_listing",
              "CREATE INDEX IF NOT EXISTS idx_path_products_listing ON products (created_at DESC, name)"},
    // The API's product pages in name order, read from the index alone:
    // after any write a reader finds its page cache emptied, and at a
    // million products each row looked up in the table costs two more page
    // reads.
    PathIndex{"idx_path_products_page",
              "CREATE INDEX IF NOT EXISTS idx_path_products_page ON products (name, is_active, category_id, id, code, "
              "unit_id, vat_rate, purchase_price, sale_price, min_stock_level)"},
    // The API's product pages of one category in name order (ties in row
    // order, the index's own): a page reads its own rows, not every product
    // of the category sorted first.
    PathIndex{"idx_path_products_category_page",
              "CREATE INDEX IF NOT EXISTS idx_path_products_category_page ON products (category_id, name)"},
    // A period's invoices and expenses (the dashboard's month).
    PathIndex{"idx_path_invoices_issue_date",
              "CREATE INDEX IF NOT EXISTS idx_path_invoices_issue_date ON invoices (issue_date)"},
    PathIndex{"idx_path_expenses_date", "CREATE INDEX IF NOT EXISTS idx_path_expenses_date ON expenses (expense_date)"},
    // The default warehouse and the default money account of a kind, read
    // by every sale: the first row of the index, not a sort of the table.
    PathIndex{"idx_path_warehouses_default",
              "CREATE INDEX IF NOT EXISTS idx_path_warehouses_default ON warehouses (is_active, is_default DESC, created_at)"},
    PathIndex{"idx_path_cash_accounts_default",
              "CREATE INDEX IF NOT EXISTS idx_path_cash_accounts_default "
              "ON cash_bank_accounts (account_type, is_default DESC, created_at, id)"},
    // The movements of a document (a cheque's settling posting that its
    // reversal undoes, an expense's movement), and whether a money account
    // has any movement (its deletion is refused then).
    PathIndex{"idx_path_cash_moves_reference",
              "CREATE INDEX IF NOT EXISTS idx_path_cash_moves_reference ON cash_bank_transactions (reference_id)"},
    PathIndex{"idx_path_cash_moves_account",
              "CREATE INDEX IF NOT EXISTS idx_path_cash_moves_account ON cash_bank_transactions (account_id)"},
};

// --- Kept product counts -------------------------------------------------

// Adds `sign` to the count of each product row that `from_where` (a FROM
// clause over products p, with its WHERE) yields, under `kind` and
// `warehouse`.
std::string count_change(std::string_view kind, std::string_view warehouse, std::string_view from_where,
                         std::string_view sign) {
  return std::string("INSERT INTO kept_product_counts (kind, warehouse_id, is_active, category_id, n) SELECT ") +
         std::string(kind) + ", " + std::string(warehouse) + ", p.is_active, IFNULL(p.category_id, ''), " +
         std::string(sign) + " FROM " + std::string(from_where) +
         " ON CONFLICT (kind, warehouse_id, is_active, category_id) DO UPDATE SET n = n + excluded.n;";
}

// The in-stock counts that product `product` adds (its stock over every
// warehouse), when `when` holds.
std::string in_stock_change(const std::string& product, const std::string& sign, const std::string& when = "1") {
  return count_change("1", "''",
                      "products p WHERE p.id = " + product + " AND " + when + " AND " +
                          product_stock_everywhere("p.id") + " > 0.0",
                      sign);
}

// The in-stock count of one warehouse that product `product` adds.
std::string in_warehouse_change(const std::string& product, const std::string& warehouse, const std::string& sign,
                                const std::string& when = "1") {
  return count_change("2", warehouse,
                      "products p WHERE p.id = " + product + " AND " + when + " AND " +
                          product_stock_in_warehouse("p.id", warehouse) + " > 0.0",
                      sign);
}

// Everything product `product` adds: itself, and its in-stock counts over
// every warehouse and in each warehouse where it has a row.
std::string product_change(const std::string& product, const std::string& sign, const std::string& when = "1") {
  return count_change("0", "''", "products p WHERE p.id = " + product + " AND " + when, sign) +
         in_stock_change(product, sign, when) +
         count_change("2", "w.warehouse_id",
                      "products p JOIN (SELECT DISTINCT warehouse_id FROM warehouse_stocks WHERE product_id = " +
                          product + ") w WHERE p.id = " + product + " AND " + when + " AND " +
                          product_stock_in_warehouse("p.id", "w.warehouse_id") + " > 0.0",
                      sign);
}

// --- Kept in-stock products ----------------------------------------------

// The marks of the products in stock: one for a product in stock over every
// warehouse (kind 1, warehouse ''), one for each warehouse it is in stock in
// (kind 2), each with the product's name and active flag, so that an
// in-stock page walks the marks in the list's order and reads only its own
// rows. Each is made afresh from the file as it stands after a write (when
// `when` holds): taken away when the product is not in stock there (or is
// gone), added when it is and was not. A write leaves a mark that stands as
// it was, and no statement here gathers rows into a table of its own.
constexpr std::string_view kMarkColumns =
    "INSERT INTO kept_in_stock_products (product_id, kind, warehouse_id, is_active, category_id, name) ";

// The marks a stock row of product `product` in `warehouse` bears on: the
// product's over every warehouse and in that warehouse (of no other), in two
// statements.
std::string mark_stock_row(const std::string& product, const std::string& warehouse,
                           const std::string& when = "1") {
  const std::string everywhere = product_stock_everywhere("p.id") + " > 0.0";
  const std::string there = product_stock_in_warehouse("p.id", warehouse) + " > 0.0";
  return "DELETE FROM kept_in_stock_products WHERE product_id = " + product + " AND " + when +
         " AND ((kind = 1 AND NOT EXISTS (SELECT 1 FROM products p WHERE p.id = " + product + " AND " + everywhere +
         ")) OR (kind = 2 AND warehouse_id = " + warehouse + " AND NOT EXISTS (SELECT 1 FROM products p WHERE p.id = " +
         product + " AND " + there + "))); " + std::string(kMarkColumns) +
         "SELECT p.id, 1, '', p.is_active, IFNULL(p.category_id, ''), p.name FROM products p WHERE p.id = " + product + " AND " + when + " AND " +
         everywhere + " UNION ALL SELECT p.id, 2, " + warehouse +
         ", p.is_active, IFNULL(p.category_id, ''), p.name FROM products p WHERE p.id = " + product + " AND " + when + " AND " + there +
         " ON CONFLICT DO NOTHING;";
}

// Every mark of product `product`: each warehouse read once, at its first
// stock row of the product.
std::string mark_product(const std::string& product, const std::string& when = "1") {
  return "DELETE FROM kept_in_stock_products WHERE product_id = " + product + " AND " + when + "; " +
         std::string(kMarkColumns) + "SELECT p.id, 1, '', p.is_active, IFNULL(p.category_id, ''), p.name FROM products p WHERE p.id = " +
         product + " AND " + when + " AND " + product_stock_everywhere("p.id") + " > 0.0 UNION ALL " +
         "SELECT p.id, 2, r.warehouse_id, p.is_active, IFNULL(p.category_id, ''), p.name FROM warehouse_stocks r JOIN products p "
         "ON p.id = r.product_id WHERE r.product_id = " +
         product + " AND " + when +
         " AND NOT EXISTS (SELECT 1 FROM warehouse_stocks e WHERE e.product_id = r.product_id "
         "AND e.warehouse_id = r.warehouse_id AND e.rowid < r.rowid) AND " +
         // Not `ws`: the stock expression names its own rows so, and would
         // compare their warehouse with itself.
         product_stock_in_warehouse("p.id", "r.warehouse_id") + " > 0.0;";
}

struct KeptTrigger {
  const char* name;
  std::string sql;
};

// An insert brackets itself through kept_count_pending: an insert that a
// conflict turns into nothing (OR IGNORE, ON CONFLICT DO NOTHING) runs its
// BEFORE trigger but not its AFTER one, so the share taken back before is
// only set aside there, and taken back by the AFTER trigger, which then adds
// the share of the file as it stands. The table holds the one row's shares
// between its two triggers, and is emptied before each.
std::string set_aside(std::string changes) {
  constexpr std::string_view counts = "INSERT INTO kept_product_counts ";
  constexpr std::string_view pending = "INSERT INTO kept_count_pending ";
  for (auto at = changes.find(counts); at != std::string::npos; at = changes.find(counts, at + pending.size())) {
    changes.replace(at, counts.size(), pending);
  }
  return "DELETE FROM kept_count_pending; " + changes;
}

constexpr std::string_view kTakeBackSetAside =
    "INSERT INTO kept_product_counts (kind, warehouse_id, is_active, category_id, n) SELECT kind, warehouse_id, "
    "is_active, category_id, -n FROM kept_count_pending WHERE true "
    "ON CONFLICT (kind, warehouse_id, is_active, category_id) DO UPDATE SET n = n + excluded.n; "
    "DELETE FROM kept_count_pending; ";

// While a batch holds the counts (KeptCountsBatch: a row in kept_count_held,
// inside the writing transaction alone), the triggers above stand aside: a
// write only takes back, before it, the share of each product it touches
// that the batch has not touched yet, and notes the product in
// kept_count_touched; the batch's end adds what the touched products add as
// the file then stands, in one statement a kind. An import of many products
// so runs a few light statements a row instead of the whole bracket.
constexpr const char* kUnheld = "NOT EXISTS (SELECT 1 FROM kept_count_held)";

// Whether `product` is not yet among the batch's touched ones.
std::string untouched(const std::string& product) {
  return "NOT EXISTS (SELECT 1 FROM kept_count_touched t WHERE t.product_id = " + product + ")";
}

// `product` noted among the batch's touched ones.
std::string noted(const std::string& product) {
  return "INSERT INTO kept_count_touched (product_id) SELECT " + product + " WHERE " + product +
         " IS NOT NULL ON CONFLICT DO NOTHING;";
}

std::string touch(const std::string& product) {
  return product_change(product, "-1", untouched(product)) + noted(product);
}

// A stock row's update runs its triggers on every sale's line, and SQLite
// makes each trigger's frame (a cell for every value of its whole program)
// afresh at each firing, its condition evaluated inside: a trigger of many
// statements costs a line its frame even when its condition keeps it idle.
// So the update's triggers only look, and pass an update that changes
// counts on to kept_count_edit (the row's product and warehouse before and
// after it, and what to do), whose own triggers do the work; the table
// stands empty but inside them.
enum EditPhase { kBeforeEdit = 0, kAfterEdit = 1, kHeldEdit = 2 };

std::string passed_on(EditPhase phase) {
  return "INSERT INTO kept_count_edit (phase, old_product, old_warehouse, new_product, new_warehouse) VALUES (" +
         std::to_string(static_cast<int>(phase)) +
         ", OLD.product_id, OLD.warehouse_id, NEW.product_id, NEW.warehouse_id);";
}

// `sql`, written over a stock row's OLD and NEW product and warehouse, over
// the edit's row instead.
std::string over_edit(std::string sql) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 4> names{{
      {"NEW.product_id", "NEW.new_product"},
      {"NEW.warehouse_id", "NEW.new_warehouse"},
      {"OLD.product_id", "NEW.old_product"},
      {"OLD.warehouse_id", "NEW.old_warehouse"},
  }};
  for (const auto& [from, to] : names) {
    for (auto at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size())) {
      sql.replace(at, from.size(), to);
    }
  }
  return sql;
}

// The trigger of kept_count_edit that does `work` (over the stock row's
// OLD and NEW) for the edits of `phase`.
std::string edit_work(EditPhase phase, const std::string& work) {
  return "AFTER INSERT ON kept_count_edit WHEN NEW.phase = " + std::to_string(static_cast<int>(phase)) + " BEGIN " +
         over_edit(work) + " DELETE FROM kept_count_edit;";
}

// Each trigger looks first whether it has anything to do, so that a row of
// a product the batch touched already runs no statement; a new product has
// no share to take back and is only noted.
std::vector<KeptTrigger> held_count_triggers() {
  const std::string held = " WHEN EXISTS (SELECT 1 FROM kept_count_held) AND ";
  auto first_of = [&](const std::string& a, const std::string& b) {
    return held + "(" + untouched(a) + " OR " + untouched(b) + ") BEGIN " + touch(a) + touch(b);
  };
  const std::string stored = "EXISTS (SELECT 1 FROM products p WHERE p.id = NEW.id)";
  return {
      {"kept_count_held_stock_add",
       "BEFORE INSERT ON warehouse_stocks" + held + untouched("NEW.product_id") + " BEGIN " + touch("NEW.product_id")},
      {"kept_count_held_stock_edit", "BEFORE UPDATE OF product_id, warehouse_id, quantity ON warehouse_stocks" + held +
                                         "(" + untouched("OLD.product_id") + " OR " + untouched("NEW.product_id") +
                                         ") BEGIN " + passed_on(kHeldEdit)},
      {"kept_count_held_stock_delete",
       "BEFORE DELETE ON warehouse_stocks" + held + untouched("OLD.product_id") + " BEGIN " + touch("OLD.product_id")},
      {"kept_count_held_product_add",
       "BEFORE INSERT ON products" + held + untouched("NEW.id") + " AND NOT " + stored + " BEGIN " + noted("NEW.id")},
      {"kept_count_held_product_replace",
       "BEFORE INSERT ON products" + held + untouched("NEW.id") + " AND " + stored + " BEGIN " + touch("NEW.id")},
      {"kept_count_held_product_update",
       "BEFORE UPDATE OF id, name, is_active, category_id ON products" + first_of("OLD.id", "NEW.id")},
      {"kept_count_held_product_delete",
       "BEFORE DELETE ON products" + held + untouched("OLD.id") + " BEGIN " + touch("OLD.id")},
  };
}

// Every write is bracketed: before it, what the products it touches add is
// taken back, as the file stands; after it, what they add now is added. The
// counts so follow any write, whatever it changed (several rows of a
// product, a row moved to another product or warehouse), and a product that
// goes takes its stock rows' share with it (the rows that its deletion
// removes find no product and add nothing).
std::vector<KeptTrigger> kept_count_triggers() {
  const std::string other_product = "NEW.product_id IS NOT OLD.product_id";
  const std::string other_place = "(NEW.product_id IS NOT OLD.product_id OR NEW.warehouse_id IS NOT OLD.warehouse_id)";
  auto stock_row = [](const std::string& row, const std::string& sign) {
    return in_stock_change(row + ".product_id", sign) + in_warehouse_change(row + ".product_id", row + ".warehouse_id", sign);
  };
  auto moved_row = [&](const std::string& sign) {
    return in_stock_change("OLD.product_id", sign) +
           in_warehouse_change("OLD.product_id", "OLD.warehouse_id", sign) +
           in_stock_change("NEW.product_id", sign, other_product) +
           in_warehouse_change("NEW.product_id", "NEW.warehouse_id", sign, other_place);
  };
  auto product = [&](const std::string& sign) {
    return product_change("OLD.id", sign) + product_change("NEW.id", sign, "NEW.id IS NOT OLD.id");
  };
  // A row that stays where it was, in stock before and after, among rows of
  // its product that are all in stock (numbers above 0.0): the product is
  // in stock before and after, over every warehouse (a sum of positive
  // numbers) as in the row's warehouse (whichever of its rows is read), so
  // the counts stand and neither side of the bracket runs. Both sides see
  // the same: only this row differs between them, and it is in stock on
  // both. The usual case of a sale.
  //
  // A row out of stock is a NULL, a number at or below 0.0, or a text or a
  // blob (which sort after every number): three seeks in the index of the
  // stock rows by product and quantity, whatever the number of the
  // product's rows (a model of many sizes and colours has one in each
  // warehouse for each), where reading each of them made a sale's line
  // cost as much as its model's rows.
  auto out_of_stock_row = [](const std::string& condition) {
    return "NOT EXISTS (SELECT 1 FROM warehouse_stocks ws WHERE ws.product_id = OLD.product_id AND ws.quantity " +
           condition + ")";
  };
  const std::string stays_in_stock =
      "NEW.id IS OLD.id AND NEW.product_id IS OLD.product_id AND NEW.warehouse_id IS OLD.warehouse_id AND "
      "typeof(OLD.quantity) IN ('integer', 'real') AND OLD.quantity > 0.0 AND "
      "typeof(NEW.quantity) IN ('integer', 'real') AND NEW.quantity > 0.0 AND " +
      out_of_stock_row("IS NULL") + " AND " + out_of_stock_row("<= 0.0") + " AND " + out_of_stock_row(">= ''");
  const std::string unheld = std::string(" WHEN ") + kUnheld + " BEGIN ";
  const std::string stock_columns =
      " OF product_id, warehouse_id, quantity ON warehouse_stocks WHEN NOT (" + stays_in_stock + ") AND " + kUnheld +
      " BEGIN ";
  const std::string product_columns = " OF id, is_active, category_id ON products" + unheld;
  // The in-stock marks are made afresh after each write alone, from the
  // file as it then stands: an insert that a conflict turned into nothing
  // runs no AFTER trigger and changed nothing. A stock row counts for its
  // product over every warehouse and in its own warehouse, and in no other;
  // a row that stays in stock (above) changes no mark.
  auto row_marks = [](const std::string& row) {
    return mark_stock_row(row + ".product_id", row + ".warehouse_id");
  };
  const std::string moved_marks = row_marks("OLD") + mark_stock_row("NEW.product_id", "NEW.warehouse_id", other_place);
  std::vector<KeptTrigger> triggers{
      {"kept_count_stock_before_add", "BEFORE INSERT ON warehouse_stocks" + unheld + set_aside(stock_row("NEW", "1"))},
      {"kept_count_stock_after_add", "AFTER INSERT ON warehouse_stocks" + unheld + std::string(kTakeBackSetAside) +
                                         stock_row("NEW", "1") + row_marks("NEW")},
      {"kept_count_stock_before_edit", "BEFORE UPDATE" + stock_columns + passed_on(kBeforeEdit)},
      {"kept_count_stock_after_edit", "AFTER UPDATE" + stock_columns + passed_on(kAfterEdit)},
      {"kept_count_edit_before", edit_work(kBeforeEdit, moved_row("-1"))},
      {"kept_count_edit_after", edit_work(kAfterEdit, moved_row("1") + moved_marks)},
      {"kept_count_edit_held", edit_work(kHeldEdit, touch("OLD.product_id") + touch("NEW.product_id"))},
      {"kept_count_stock_before_delete", "BEFORE DELETE ON warehouse_stocks" + unheld + stock_row("OLD", "-1")},
      {"kept_count_stock_after_delete",
       "AFTER DELETE ON warehouse_stocks" + unheld + stock_row("OLD", "1") + row_marks("OLD")},
      // Before an insert too: a row that replaces one of the same id takes
      // the old one's share back.
      {"kept_count_product_before_add", "BEFORE INSERT ON products" + unheld + set_aside(product_change("NEW.id", "1"))},
      {"kept_count_product_after_add", "AFTER INSERT ON products" + unheld + std::string(kTakeBackSetAside) +
                                           product_change("NEW.id", "1") + mark_product("NEW.id")},
      {"kept_count_product_before_update", "BEFORE UPDATE" + product_columns + product("-1")},
      {"kept_count_product_after_update", "AFTER UPDATE" + product_columns + product("1")},
      {"kept_count_product_before_delete", "BEFORE DELETE ON products" + unheld + product_change("OLD.id", "-1")},
      // A mark holds the product's name, active flag and category (the
      // list's order and its filters); a product that goes takes its marks
      // with it.
      {"kept_in_stock_product_changed",
       "AFTER UPDATE OF id, name, is_active, category_id ON products WHEN (NEW.id IS NOT OLD.id OR "
       "NEW.name IS NOT OLD.name OR NEW.is_active IS NOT OLD.is_active OR NEW.category_id IS NOT OLD.category_id) "
       "AND " + std::string(kUnheld) + " BEGIN UPDATE kept_in_stock_products SET name = NEW.name, is_active = NEW.is_active, "
       "category_id = IFNULL(NEW.category_id, '') WHERE product_id = NEW.id AND NEW.id IS OLD.id; " +
           mark_product("OLD.id", "NEW.id IS NOT OLD.id") + mark_product("NEW.id", "NEW.id IS NOT OLD.id")},
      {"kept_in_stock_product_removed",
       "AFTER DELETE ON products" + unheld + "DELETE FROM kept_in_stock_products WHERE product_id = OLD.id;"},
  };
  for (KeptTrigger& t : held_count_triggers()) triggers.push_back(std::move(t));
  return triggers;
}

constexpr std::string_view kKeptCountTable =
    "CREATE TABLE kept_product_counts (kind INTEGER NOT NULL, warehouse_id TEXT NOT NULL, is_active INTEGER NOT NULL, "
    "category_id TEXT NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (kind, warehouse_id, is_active, category_id)) "
    "WITHOUT ROWID;"
    "CREATE TABLE kept_count_pending (kind INTEGER NOT NULL, warehouse_id TEXT NOT NULL, is_active INTEGER NOT NULL, "
    "category_id TEXT NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (kind, warehouse_id, is_active, category_id)) "
    "WITHOUT ROWID;"
    "CREATE TABLE kept_in_stock_products (product_id TEXT NOT NULL, kind INTEGER NOT NULL, warehouse_id TEXT NOT NULL, "
    "is_active INTEGER NOT NULL, category_id TEXT NOT NULL, name TEXT NOT NULL, "
    "PRIMARY KEY (product_id, kind, warehouse_id)) WITHOUT ROWID;"
    "CREATE INDEX kept_in_stock_order ON kept_in_stock_products (kind, warehouse_id, is_active, name);"
    "CREATE INDEX kept_in_stock_category_order ON kept_in_stock_products "
    "(kind, warehouse_id, is_active, category_id, name)";

// The counts and marks that the products of `products` (a FROM clause that
// yields products p) add, with the distinct (product_id, warehouse_id)
// pairs of their stock rows (`places`), added to those standing. The joins
// keep their order (CROSS JOIN): a batch's few products are read by id, not
// found by reading every product. One statement a kind, and one for each
// kind of mark.
std::vector<std::string> counts_of(std::string_view products, std::string_view places) {
  const std::string counts = "INSERT INTO kept_product_counts (kind, warehouse_id, is_active, category_id, n) ";
  const std::string upsert = " ON CONFLICT (kind, warehouse_id, is_active, category_id) DO UPDATE SET n = n + excluded.n";
  const std::string from = " FROM " + std::string(products);
  const std::string from_places =
      " FROM (" + std::string(places) + ") w CROSS JOIN products p ON p.id = w.product_id WHERE ";
  const std::string everywhere = product_stock_everywhere("p.id") + " > 0.0";
  const std::string there = product_stock_in_warehouse("p.id", "w.warehouse_id") + " > 0.0";
  return {
      counts + "SELECT 0, '', p.is_active, IFNULL(p.category_id, ''), COUNT(*)" + from + " WHERE true GROUP BY 3, 4" +
          upsert,
      counts + "SELECT 1, '', p.is_active, IFNULL(p.category_id, ''), COUNT(*)" + from + " WHERE " + everywhere +
          " GROUP BY 3, 4" + upsert,
      counts + "SELECT 2, w.warehouse_id, p.is_active, IFNULL(p.category_id, ''), COUNT(*)" + from_places + there +
          " GROUP BY 2, 3, 4" + upsert,
      std::string(kMarkColumns) + "SELECT p.id, 1, '', p.is_active, IFNULL(p.category_id, ''), p.name" + from +
          " WHERE " + everywhere,
      std::string(kMarkColumns) + "SELECT p.id, 2, w.warehouse_id, p.is_active, IFNULL(p.category_id, ''), p.name" +
          from_places + there,
  };
}

std::string script_of(const std::vector<std::string>& statements) {
  std::string script;
  for (const std::string& sql : statements) script += sql + ";";
  return script;
}

std::string kept_count_fill() {
  return script_of(counts_of("products p", "SELECT DISTINCT product_id, warehouse_id FROM warehouse_stocks"));
}

// A batch's end: the touched products' marks made afresh and their shares
// added, the batch's notes taken away. One statement at a time, each from
// the connection's cache: an import beside a till ends a chunk of a few
// rows at every sale, and the script prepared afresh each time cost a chunk
// more than its counts.
std::vector<std::string> held_counts_end() {
  std::vector<std::string> end{
      "DELETE FROM kept_in_stock_products WHERE product_id IN (SELECT product_id FROM kept_count_touched)"};
  for (std::string& sql : counts_of("kept_count_touched t CROSS JOIN products p ON p.id = t.product_id",
                                    "SELECT DISTINCT ws.product_id, ws.warehouse_id FROM kept_count_touched t "
                                    "CROSS JOIN warehouse_stocks ws ON ws.product_id = t.product_id")) {
    end.push_back(std::move(sql));
  }
  end.emplace_back("DELETE FROM kept_count_touched");
  end.emplace_back("DELETE FROM kept_count_held");
  return end;
}

// The earlier triggers of the counts (stock updates that ran on every
// update, inserts bracketed without the pending table, in-stock marks that
// each write made all afresh): dropped at the open, with the counts and
// marks made again.
std::vector<KeptTrigger> former_count_triggers() {
  return {{"kept_count_stock_before_update", ""},  {"kept_count_stock_after_update", ""},
          {"kept_count_stock_before_insert", ""},  {"kept_count_stock_after_insert", ""},
          {"kept_count_product_before_insert", ""}, {"kept_count_product_after_insert", ""},
          {"kept_in_stock_product_after_update", ""}, {"kept_in_stock_product_after_delete", ""}};
}

// Triggers an earlier build made under other names, which the ones of the
// same place in kept_count_triggers (the old name, the new one) carry on
// with the same meaning: at the open the old ones give way to the new ones
// in one transaction, and the counts stand as they are.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRenamedCountTriggers{{
    {"kept_count_stock_before_change", "kept_count_stock_before_edit"},
    {"kept_count_stock_after_change", "kept_count_stock_after_edit"},
}};

// --- Search keys -------------------------------------------------------------

// A batch's hold and its notes (see held_count_triggers): made beside the
// counts when missing, without a recount, since they stand empty but inside
// a batch's own transaction.
constexpr std::array<std::string_view, 3> kCountHoldTables{"kept_count_held", "kept_count_touched", "kept_count_edit"};
// The edit's values without a type, so that they pass on as the row held
// them.
constexpr std::string_view kCountHoldObjects =
    "CREATE TABLE IF NOT EXISTS kept_count_held (one INTEGER PRIMARY KEY CHECK (one = 1));"
    "CREATE TABLE IF NOT EXISTS kept_count_touched (product_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS kept_count_edit (phase INTEGER NOT NULL, old_product, old_warehouse, new_product, "
    "new_warehouse);";

constexpr std::array<std::string_view, 3> kCountTables{"kept_product_counts", "kept_count_pending",
                                                      "kept_in_stock_products"};
// The content table first: the indexes over it go before it when dropped.
constexpr std::array<std::string_view, 4> kSearchTables{"product_search_terms", "product_search_names",
                                                       "product_search_barcodes", "product_search_terms_stale"};

// The first shape of the keys (names and codes only), which a file opened by
// an earlier build may still carry: dropped at the open, so that no write
// keeps two sets.
constexpr std::array<std::string_view, 3> kFormerSearchTables{"product_search_keys", "product_search_index",
                                                             "product_search_stale"};
std::vector<KeptTrigger> former_search_triggers() {
  return {{"product_search_key_added", ""},
          {"product_search_key_removed", ""},
          {"product_search_stale_added", ""},
          {"product_search_stale_changed", ""},
          {"product_search_stale_removed", ""}};
}

std::vector<KeptTrigger> search_triggers() {
  const std::string stale = "INSERT INTO product_search_terms_stale (product_id) ";
  // A barcode counts for the product whose id it names (a variant's is no
  // product's); a product that comes later is made stale by its own insert.
  auto barcode_owner = [&](const std::string& row) {
    return stale + "SELECT p.id FROM products p WHERE p.id = " + row + ".variant_id ON CONFLICT DO NOTHING;";
  };
  return {
      // The indexes follow their content table, which only the refresh writes.
      {"product_search_terms_added",
       "AFTER INSERT ON product_search_terms BEGIN INSERT INTO product_search_names (rowid, name_key, code_key) "
       "VALUES (NEW.key_row, NEW.name_key, NEW.code_key); INSERT INTO product_search_barcodes (rowid, barcode_key) "
       "VALUES (NEW.key_row, NEW.barcode_key);"},
      {"product_search_terms_removed",
       "AFTER DELETE ON product_search_terms BEGIN INSERT INTO product_search_names "
       "(product_search_names, rowid, name_key, code_key) VALUES ('delete', OLD.key_row, OLD.name_key, OLD.code_key); "
       "INSERT INTO product_search_barcodes (product_search_barcodes, rowid, barcode_key) "
       "VALUES ('delete', OLD.key_row, OLD.barcode_key);"},
      {"product_search_stale_product_added",
       "AFTER INSERT ON products BEGIN " + stale + "VALUES (NEW.id) ON CONFLICT DO NOTHING;"},
      {"product_search_stale_product_changed",
       "AFTER UPDATE OF id, name, code ON products BEGIN " + stale + "VALUES (OLD.id) ON CONFLICT DO NOTHING; " + stale +
           "VALUES (NEW.id) ON CONFLICT DO NOTHING;"},
      {"product_search_stale_product_removed",
       "AFTER DELETE ON products BEGIN " + stale + "VALUES (OLD.id) ON CONFLICT DO NOTHING;"},
      {"product_search_stale_barcode_added", "AFTER INSERT ON barcodes BEGIN " + barcode_owner("NEW")},
      {"product_search_stale_barcode_changed",
       "AFTER UPDATE OF barcode, variant_id ON barcodes BEGIN " + barcode_owner("OLD") + barcode_owner("NEW")},
      {"product_search_stale_barcode_removed", "AFTER DELETE ON barcodes BEGIN " + barcode_owner("OLD")},
  };
}

// On the writer's connection alone (a TEMP trigger, with turkish_lower
// registered there): a product marked stale by the file's triggers has its
// key made at once, inside the writing transaction, and its mark taken back,
// so a search never folds the names of a large change itself. A write by
// another program (without the function), or one that does not trust the
// schema (UntrustedSchemaScope: the file's triggers may not write the
// indexes' virtual tables there), leaves the marks for the refresh.
//
// A batch (SearchKeysBatch: a row in search_keys_batch) holds the keys
// back instead: the marked products are only noted in search_keys_pending,
// and their keys made together at its end. Each statement that writes the
// trigram indexes flushes their pending terms to a segment of its own, so a
// key made per row costs an import several times its rows' own writes.
//
// The key of each product that `products` (a subquery of product ids) names.
std::string key_of(std::string_view products) {
  return "INSERT INTO product_search_terms (product_id, name_key, code_key, barcode_key) SELECT p.id, "
         "turkish_lower(p.name), turkish_lower(p.code), (SELECT group_concat(b.barcode, char(10)) FROM barcodes b "
         "WHERE b.variant_id = p.id) FROM products p WHERE p.id IN " +
         std::string(products);
}

std::string key_made_on_write() {
  return "CREATE TEMP TABLE IF NOT EXISTS search_keys_batch (one INTEGER PRIMARY KEY CHECK (one = 1));"
         "CREATE TEMP TABLE IF NOT EXISTS search_keys_pending (product_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
         "CREATE TEMP TRIGGER IF NOT EXISTS product_search_key_made AFTER INSERT ON main.product_search_terms_stale "
         "WHEN NOT EXISTS (SELECT 1 FROM temp.search_keys_batch) BEGIN "
         "DELETE FROM product_search_terms WHERE product_id = NEW.product_id; " +
         key_of("(NEW.product_id)") +
         "; DELETE FROM product_search_terms_stale WHERE product_id = NEW.product_id; END;"
         "CREATE TEMP TRIGGER IF NOT EXISTS product_search_key_held AFTER INSERT ON main.product_search_terms_stale "
         "WHEN EXISTS (SELECT 1 FROM temp.search_keys_batch) BEGIN "
         "INSERT INTO search_keys_pending (product_id) VALUES (NEW.product_id) ON CONFLICT DO NOTHING; END;";
}

constexpr std::string_view kPending = "(SELECT product_id FROM temp.search_keys_pending)";

// A product's barcodes in its key, one a line. The line breaks let a
// pattern match across two barcodes, so a match in the key is only a
// candidate, read again against the barcodes themselves.
constexpr std::string_view kSearchObjects =
    "CREATE TABLE product_search_terms (key_row INTEGER PRIMARY KEY, product_id TEXT NOT NULL UNIQUE, name_key TEXT, "
    "code_key TEXT, barcode_key TEXT);"
    "CREATE VIRTUAL TABLE product_search_names USING fts5(name_key, code_key, content = 'product_search_terms', "
    "content_rowid = 'key_row', tokenize = 'trigram');"
    "CREATE VIRTUAL TABLE product_search_barcodes USING fts5(barcode_key, content = 'product_search_terms', "
    "content_rowid = 'key_row', tokenize = 'trigram');"
    "CREATE TABLE product_search_terms_stale (product_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;";

// Every product stale, so that the first refresh makes every key.
constexpr std::string_view kSearchFill =
    "INSERT INTO product_search_terms_stale (product_id) SELECT id FROM products WHERE true ON CONFLICT DO NOTHING;";

[[nodiscard]] DbResult<bool> schema_has(Connection& conn, std::string_view name) {
  auto st = TRY(conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE name = ?1)"));
  TRY_VOID(st.bind_all(name));
  return TRY(st.step()) && st.get_int64(0) != 0;
}

// The names of everything in the file's schema with their text (empty for
// an index SQLite made itself), read at once.
using SchemaNames = std::unordered_map<std::string, std::string>;

[[nodiscard]] DbResult<SchemaNames> schema_names(Connection& conn) {
  SchemaNames names;
  auto st = TRY(conn.prepare("SELECT name, IFNULL(sql, '') FROM sqlite_schema"));
  while (TRY(st.step())) names.emplace(st.get_text(0), st.get_text(1));
  return names;
}

std::string create_trigger(const KeptTrigger& t) { return "CREATE TRIGGER " + std::string(t.name) + " " + t.sql + " END"; }

// Whether the file holds any of `tables` or `triggers`.
bool has_any(const SchemaNames& names, std::span<const std::string_view> tables,
             const std::vector<KeptTrigger>& triggers) {
  for (std::string_view t : tables) {
    if (names.contains(std::string(t))) return true;
  }
  for (const KeptTrigger& t : triggers) {
    if (names.contains(std::string(t.name))) return true;
  }
  return false;
}

// Whether the file lacks any of `tables` or `triggers`.
bool lacks_any(const SchemaNames& names, std::span<const std::string_view> tables,
               const std::vector<KeptTrigger>& triggers) {
  for (std::string_view t : tables) {
    if (!names.contains(std::string(t))) return true;
  }
  for (const KeptTrigger& t : triggers) {
    if (!names.contains(std::string(t.name))) return true;
  }
  return false;
}

[[nodiscard]] DbResult<void> drop_set(Connection& conn, std::span<const std::string_view> tables,
                                      const std::vector<KeptTrigger>& triggers) {
  for (const KeptTrigger& t : triggers) TRY_VOID(conn.exec("DROP TRIGGER IF EXISTS " + std::string(t.name)));
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) TRY_VOID(conn.exec("DROP TABLE IF EXISTS " + std::string(*it)));
  return {};
}

// Drops what is left of a set (a file where some of it went missing) and
// makes it whole again.
[[nodiscard]] DbResult<void> remake(Connection& conn, std::span<const std::string_view> tables,
                                    const std::vector<KeptTrigger>& triggers, std::string_view create,
                                    std::string_view fill) {
  TRY_VOID(drop_set(conn, tables, triggers));
  TRY_VOID(conn.exec(create));
  for (const KeptTrigger& t : triggers) TRY_VOID(conn.exec(create_trigger(t)));
  return conn.exec(fill);
}


}  // namespace

std::span<const PathIndex> path_indexes() { return kPathIndexes; }

std::string product_stock_everywhere(std::string_view product) {
  return "(SELECT COALESCE(SUM(ws.quantity), 0.0) FROM warehouse_stocks ws WHERE ws.product_id = " +
         std::string(product) + ")";
}

std::string product_stock_in_warehouse(std::string_view product, std::string_view warehouse) {
  return "(SELECT COALESCE(ws.quantity, 0.0) FROM warehouse_stocks ws WHERE ws.product_id = " + std::string(product) +
         " AND ws.warehouse_id = " + std::string(warehouse) + ")";
}

DbResult<std::optional<std::int64_t>> kept_product_count(Connection& conn, ProductCountKind kind,
                                                        std::string_view warehouse, bool is_active,
                                                        const std::optional<std::string>& category) {
  if (!TRY(schema_has(conn, "kept_product_counts"))) return std::optional<std::int64_t>();
  auto st = TRY(conn.prepare_cached(
      category ? "SELECT COALESCE(SUM(n), 0) FROM kept_product_counts WHERE kind = ?1 AND warehouse_id = ?2 "
                 "AND is_active = ?3 AND category_id = ?4"
               : "SELECT COALESCE(SUM(n), 0) FROM kept_product_counts WHERE kind = ?1 AND warehouse_id = ?2 "
                 "AND is_active = ?3"));
  const std::int64_t k = static_cast<int>(kind);
  const std::int64_t active = is_active ? 1 : 0;
  if (category) {
    TRY_VOID(st.bind_all(k, kind == ProductCountKind::InStockInWarehouse ? warehouse : std::string_view(""), active,
                         *category));
  } else {
    TRY_VOID(st.bind_all(k, kind == ProductCountKind::InStockInWarehouse ? warehouse : std::string_view(""), active));
  }
  std::int64_t n = 0;
  if (TRY(st.step())) n = st.get_int64(0);
  return std::optional<std::int64_t>(n);
}

DbResult<bool> keeps_in_stock_products(Connection& conn) {
  return schema_has(conn, "kept_in_stock_category_order");
}

DbResult<void> drop_kept_product_objects(Connection& conn) {
  TRY_VOID(drop_set(conn, kCountTables, kept_count_triggers()));
  TRY_VOID(drop_set(conn, kCountHoldTables, {}));
  TRY_VOID(drop_set(conn, {}, former_count_triggers()));
  TRY_VOID(drop_set(conn, kFormerSearchTables, former_search_triggers()));
  return drop_set(conn, kSearchTables, search_triggers());
}

DbResult<bool> has_path_index(Connection& conn, std::string_view name) { return schema_has(conn, name); }

DbResult<bool> keeps_product_search_keys(Connection& conn) {
  for (std::string_view t : kSearchTables) {
    if (!TRY(schema_has(conn, t))) return false;
  }
  return true;
}

DbResult<bool> product_search_keys_stale(Connection& conn) {
  if (!TRY(keeps_product_search_keys(conn))) return false;
  auto st = TRY(conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM product_search_terms_stale)"));
  return TRY(st.step()) && st.get_int64(0) != 0;
}

void refresh_product_search_keys_later(const DbState& db) {
  const std::shared_ptr<std::atomic<bool>>& busy = db.refreshing_search_keys;
  if (busy->exchange(true)) return;
  // A sale behind the job waits for a few thousand keys at most.
  const bool sent = db.writer.send([busy](Connection& conn) {
    (void)refresh_product_search_keys(conn, 5'000);
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
    busy->store(false);
  });
  if (!sent) busy->store(false);
}

DbResult<std::int64_t> refresh_product_search_keys(Connection& conn, std::int64_t at_most) {
  auto count_stale = [&]() -> DbResult<std::int64_t> {
    auto st = TRY(conn.prepare_cached("SELECT COUNT(*) FROM product_search_terms_stale"));
    return TRY(st.step()) ? st.get_int64(0) : 0;
  };
  if (TRY(count_stale()) == 0) return 0;
  TRY_VOID(register_search_functions(conn));
  auto sp = TRY(Savepoint::begin(conn, "search_keys"));
  // The same stale products in each statement: nothing else writes inside.
  constexpr std::string_view kChosen =
      "(SELECT product_id FROM product_search_terms_stale ORDER BY product_id LIMIT ?1)";
  for (const std::string& sql :
       {"DELETE FROM product_search_terms WHERE product_id IN " + std::string(kChosen), key_of(kChosen),
        "DELETE FROM product_search_terms_stale WHERE product_id IN " + std::string(kChosen)}) {
    auto st = TRY(conn.prepare(sql));
    TRY_VOID(st.bind_all(at_most));
    while (TRY(st.step())) {
    }
  }
  TRY_VOID(sp.release());
  return count_stale();
}

DbResult<void> create_path_indexes(Connection& conn) {
  // Reading first keeps an open with nothing to add a read only: one read
  // of the schema's names, looked up here.
  const SchemaNames names = TRY(schema_names(conn));
  bool any = false;
  for (const PathIndex& index : kPathIndexes) {
    if (!names.contains(std::string(index.name))) any = true;
  }
  const std::vector<KeptTrigger> count_triggers = kept_count_triggers();
  const std::vector<KeptTrigger> key_triggers = search_triggers();
  // A trigger still under its earlier name is no loss: the new one is made
  // in its place. Nor is one whose text this build makes otherwise (a
  // trigger that changes what it counts takes a new name), nor a missing
  // one of a batch's hold, which acts only inside a batch, nor a missing
  // one of the edits in a file without their table: its stock updates'
  // triggers did the edits' work themselves, and give way to this build's.
  std::vector<std::string> renamed;
  std::vector<std::string> replaced;
  std::vector<KeptTrigger> successors;
  std::vector<KeptTrigger> standing;
  for (const KeptTrigger& t : count_triggers) {
    const auto it = std::find_if(kRenamedCountTriggers.begin(), kRenamedCountTriggers.end(),
                                 [&](const auto& pair) { return pair.second == t.name; });
    const bool former = it != kRenamedCountTriggers.end() && names.contains(std::string(it->first));
    if (former) renamed.emplace_back(it->first);
    const auto found = names.find(t.name);
    if (found == names.end()) {
      const std::string_view name = t.name;
      if (former || name.starts_with("kept_count_held_") ||
          (name.starts_with("kept_count_edit_") && !names.contains("kept_count_edit"))) {
        successors.push_back(t);
        continue;
      }
    } else if (found->second != create_trigger(t)) {
      replaced.emplace_back(t.name);
      successors.push_back(t);
      continue;
    }
    standing.push_back(t);
  }
  const bool hold_missing = lacks_any(names, kCountHoldTables, {});
  // A hold that stands committed (no build of ours commits one) leaves
  // counts that nothing added back: they are made again.
  bool held = false;
  if (!hold_missing) {
    auto st = TRY(conn.prepare("SELECT EXISTS (SELECT 1 FROM kept_count_held)"));
    held = TRY(st.step()) && st.get_int64(0) != 0;
  }
  // Marks made before they held the category lack its index: made again.
  const bool counts_missing =
      held || lacks_any(names, kCountTables, standing) || !names.contains("kept_in_stock_category_order");
  const bool keys_missing = lacks_any(names, kSearchTables, key_triggers);
  const bool former_counts = has_any(names, {}, former_count_triggers());
  const bool former_keys = has_any(names, kFormerSearchTables, former_search_triggers());
  if (any || counts_missing || former_counts || !renamed.empty() || !successors.empty() || hold_missing ||
      keys_missing || former_keys) {
    auto tx = TRY(Transaction::begin(conn));
    for (const PathIndex& index : kPathIndexes) TRY_VOID(conn.exec(index.sql));
    if (former_keys) TRY_VOID(drop_set(conn, kFormerSearchTables, former_search_triggers()));
    if (former_counts) TRY_VOID(drop_set(conn, {}, former_count_triggers()));
    for (const std::string& name : renamed) TRY_VOID(conn.exec("DROP TRIGGER IF EXISTS " + name));
    TRY_VOID(conn.exec(kCountHoldObjects));
    if (held) TRY_VOID(conn.exec("DELETE FROM kept_count_touched; DELETE FROM kept_count_held"));
    if (counts_missing || former_counts) {
      TRY_VOID(remake(conn, kCountTables, count_triggers, kKeptCountTable, kept_count_fill()));
    } else {
      for (const std::string& name : replaced) TRY_VOID(conn.exec("DROP TRIGGER IF EXISTS " + name));
      for (const KeptTrigger& t : successors) TRY_VOID(conn.exec(create_trigger(t)));
    }
    if (keys_missing) {
      TRY_VOID(remake(conn, kSearchTables, key_triggers, kSearchObjects, kSearchFill));
      (void)TRY(refresh_product_search_keys(conn));
    }
    TRY_VOID(tx.commit());
  }
  // Made after the fill above, which marks every product at once. Without
  // it (a connection that cannot make it) the marks wait for the refresh.
  (void)make_search_keys_on_write(conn);
  return {};
}

DbResult<void> make_search_keys_on_write(Connection& conn) {
  if (!TRY(keeps_product_search_keys(conn))) return {};
  TRY_VOID(register_search_functions(conn));
  return conn.exec(key_made_on_write());
}

DbResult<SearchKeysBatch> SearchKeysBatch::begin(Connection& conn) {
  auto st = TRY(conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM sqlite_temp_schema WHERE name = ?1)"));
  TRY_VOID(st.bind_all(std::string_view("product_search_key_held")));
  const bool held = TRY(st.step()) && st.get_int64(0) != 0;
  st.reset();
  if (!held) return SearchKeysBatch(nullptr);
  TRY_VOID(conn.exec("INSERT OR IGNORE INTO temp.search_keys_batch (one) VALUES (1)"));
  return SearchKeysBatch(&conn);
}

SearchKeysBatch::SearchKeysBatch(SearchKeysBatch&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

SearchKeysBatch::~SearchKeysBatch() {
  // Not finished: the pending products keep their marks, for the refresh
  // (a rollback takes the marks and the batch back alike).
  if (conn_) (void)conn_->exec("DELETE FROM temp.search_keys_pending; DELETE FROM temp.search_keys_batch");
}

DbResult<void> SearchKeysBatch::finish() {
  if (!conn_) return {};
  Connection& conn = *std::exchange(conn_, nullptr);
  TRY_VOID(conn.exec("DELETE FROM temp.search_keys_batch"));
  for (const std::string& sql :
       {"DELETE FROM product_search_terms WHERE product_id IN " + std::string(kPending), key_of(kPending),
        "DELETE FROM product_search_terms_stale WHERE product_id IN " + std::string(kPending),
        std::string("DELETE FROM temp.search_keys_pending")}) {
    auto st = TRY(conn.prepare_cached(sql));
    TRY_VOID(st.run());
  }
  return {};
}

DbResult<KeptCountsBatch> KeptCountsBatch::begin(Connection& conn) {
  if (!TRY(schema_has(conn, "kept_count_held")) || !TRY(schema_has(conn, "kept_count_held_stock_add"))) {
    return KeptCountsBatch(nullptr);
  }
  auto held = TRY(conn.prepare_cached("INSERT OR IGNORE INTO kept_count_held (one) VALUES (1)"));
  TRY_VOID(held.run());
  return KeptCountsBatch(&conn);
}

KeptCountsBatch::KeptCountsBatch(KeptCountsBatch&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

KeptCountsBatch::~KeptCountsBatch() {
  // Unfinished: ended all the same, so that the transaction, whether it is
  // committed or rolled back, keeps counts that add up.
  if (conn_) (void)finish();
}

DbResult<void> KeptCountsBatch::finish() {
  if (!conn_) return {};
  Connection& conn = *std::exchange(conn_, nullptr);
  static const std::vector<std::string> end = held_counts_end();
  for (const std::string& sql : end) {
    auto st = TRY(conn.prepare_cached(sql));
    TRY_VOID(st.run());
  }
  return {};
}

DbResult<bool> stop_making_search_keys(Connection& conn) {
  auto st = TRY(conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM sqlite_temp_schema WHERE name = ?1)"));
  TRY_VOID(st.bind_all(std::string_view("product_search_key_made")));
  const bool had = TRY(st.step()) && st.get_int64(0) != 0;
  st.reset();
  if (had) {
    TRY_VOID(conn.exec("DROP TRIGGER IF EXISTS temp.product_search_key_made; "
                       "DROP TRIGGER IF EXISTS temp.product_search_key_held"));
  }
  return had;
}

}  // namespace pelvaro::db
