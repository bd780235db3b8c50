/*
 * Answers the questions of a running sale with one single-row SELECT apiece on the caller's
 * connection. What differs is how a missing row ends: or_default puts in a fallback, or_absent
 * gives none, and sale_credit_account_row lets it through as an error. The EXISTS and COUNT
 * queries always yield a row, so their errors are real failures.
 */
#include "sales/sale_lookups.hpp"

#include "queries/lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::sales {

using queries::boolean_column;
using queries::query_row;

// is_default DESC puts 1 before 0 and created_at only breaks ties, so a newer default warehouse
// wins over an older plain one.
db::DbResult<std::string> sale_active_warehouse(db::Connection& conn) {
  return queries::or_default(
      query_row(conn, "SELECT id FROM warehouses WHERE is_active = 1 ORDER BY is_default DESC, created_at ASC LIMIT 1;",
                queries::text_column),
      queries::kFallbackWarehouseId);
}

db::DbResult<bool> sale_variant_exists(db::Connection& conn, std::string_view variant_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM product_variants WHERE id = ?1);", boolean_column, variant_id);
}

db::DbResult<bool> sale_product_exists(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1);", boolean_column, product_id);
}

db::DbResult<std::optional<CashAccountRow>> sale_default_cash_account(db::Connection& conn,
                                                                      std::string_view account_type) {
  return queries::or_absent(query_row(
      conn,
      "SELECT id, balance FROM cash_bank_accounts WHERE account_type = ?1 ORDER BY is_default DESC, created_at ASC "
      "LIMIT 1;",
      [](const queries::Row& r) -> db::DbResult<CashAccountRow> {
        // Either column failing to read returns its error, so an account is never reported with a
        // made-up balance of 0.
        auto id = r.text(0);
        if (!id) return std::unexpected(std::move(id).error());
        auto balance = r.integer(1);
        if (!balance) return std::unexpected(std::move(balance).error());
        return CashAccountRow{std::move(*id), *balance};
      },
      account_type));
}

// The query does not filter on is_active but returns it, so the caller must check it to tell a
// closed account from an unknown one.
db::DbResult<CreditAccountRow> sale_credit_account_row(db::Connection& conn, std::string_view account_id) {
  return query_row(
      conn, "SELECT current_balance, credit_limit, is_active FROM accounts WHERE id = ?1;",
      [](const queries::Row& r) -> db::DbResult<CreditAccountRow> {
        auto balance = r.integer(0);
        if (!balance) return std::unexpected(std::move(balance).error());
        auto limit = r.integer(1);
        if (!limit) return std::unexpected(std::move(limit).error());
        auto active = r.integer(2);
        if (!active) return std::unexpected(std::move(active).error());
        return CreditAccountRow{*balance, *limit, *active};
      },
      account_id);
}

// One match is enough: a new id with a number already in use still gives true.
db::DbResult<bool> sale_invoice_exists(db::Connection& conn, std::string_view invoice_id,
                                       std::string_view invoice_no) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 OR invoice_no = ?2);", boolean_column,
                   invoice_id, invoice_no);
}

// The join drops a variant whose template_id is not in products, so none can mean an unknown
// variant or a model that is no product.
db::DbResult<std::optional<std::string>> sale_variant_template_id(db::Connection& conn, std::string_view variant_id) {
  return queries::or_absent(query_row(conn,
                                      "SELECT pv.template_id FROM product_variants pv JOIN products p ON p.id = "
                                      "pv.template_id WHERE pv.id = ?1;",
                                      queries::text_column, variant_id));
}

// An empty table counts as 0, not as a missing row.
db::DbResult<std::int64_t> sale_journal_entry_count(db::Connection& conn) {
  return query_row(conn, "SELECT COUNT(*) FROM journal_entries", queries::integer_column);
}

}  // namespace pelvaro::sales
