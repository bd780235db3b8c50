#include "db/path_indexes.hpp"

#include <array>

#include "db/transaction.hpp"
#include "db/try.hpp"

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
    // A period's invoices and expenses (the dashboard's month).
    PathIndex{"idx_path_invoices_issue_date",
              "CREATE INDEX IF NOT EXISTS idx_path_invoices_issue_date ON invoices (issue_date)"},
    PathIndex{"idx_path_expenses_date", "CREATE INDEX IF NOT EXISTS idx_path_expenses_date ON expenses (expense_date)"},
    // The movements of a document (a cheque's settling posting that its
    // reversal undoes, an expense's movement), and whether a money account
    // has any movement (its deletion is refused then).
    PathIndex{"idx_path_cash_moves_reference",
              "CREATE INDEX IF NOT EXISTS idx_path_cash_moves_reference ON cash_bank_transactions (reference_id)"},
    PathIndex{"idx_path_cash_moves_account",
              "CREATE INDEX IF NOT EXISTS idx_path_cash_moves_account ON cash_bank_transactions (account_id)"},
};

}  // namespace

std::span<const PathIndex> path_indexes() { return kPathIndexes; }

DbResult<void> create_path_indexes(Connection& conn) {
  // Reading first keeps an open with nothing to add a read only.
  bool any = false;
  for (const PathIndex& index : kPathIndexes) {
    auto missing = TRY(conn.prepare("SELECT NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1)"));
    TRY_VOID(missing.bind_all(index.name));
    if (TRY(missing.step()) && missing.get_int64(0) != 0) any = true;
  }
  if (!any) return {};
  auto tx = TRY(Transaction::begin(conn));
  for (const PathIndex& index : kPathIndexes) TRY_VOID(conn.exec(index.sql));
  return tx.commit();
}

}  // namespace pelvaro::db
