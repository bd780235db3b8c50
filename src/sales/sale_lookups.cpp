#include "sales/sale_lookups.hpp"

#include <string_view>

#include "queries/row.hpp"

namespace pelvaro::sales {
namespace {

// Prepare (cached), bind, step once, read the first row.
template <class Mapper, class... Args>
auto lookup(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> std::invoke_result_t<Mapper&, const queries::Row&> {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto b = stmt->bind_all(args...); !b) return std::unexpected(std::move(b).error());
  auto has = stmt->step();
  if (!has) return std::unexpected(std::move(has).error());
  if (!*has) return std::unexpected(db::DbError::no_rows());
  return map(queries::Row(*stmt));
}

db::DbResult<bool> exists(db::Connection& conn, std::string_view sql, const auto&... args) {
  return lookup(conn, sql, [](const queries::Row& r) { return r.boolean(0); }, args...);
}

}  // namespace

db::DbResult<std::string> sale_active_warehouse(db::Connection& conn) {
  return lookup(conn,
                "SELECT id FROM warehouses WHERE is_active = 1 ORDER BY is_default DESC, created_at ASC LIMIT 1;",
                [](const queries::Row& r) { return r.text(0); });
}

db::DbResult<bool> sale_variant_exists(db::Connection& conn, const std::string& variant_id) {
  return exists(conn, "SELECT EXISTS(SELECT 1 FROM product_variants WHERE id = ?1);", variant_id);
}

db::DbResult<bool> sale_product_exists(db::Connection& conn, const std::string& product_id) {
  return exists(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1);", product_id);
}

db::DbResult<CashAccountRow> sale_default_cash_account(db::Connection& conn, const std::string& account_type) {
  return lookup(
      conn,
      "SELECT id, balance FROM cash_bank_accounts WHERE account_type = ?1 ORDER BY is_default DESC, created_at ASC "
      "LIMIT 1;",
      [](const queries::Row& r) -> db::DbResult<CashAccountRow> {
        auto id = r.text(0);
        if (!id) return std::unexpected(std::move(id).error());
        auto balance = r.integer(1);
        if (!balance) return std::unexpected(std::move(balance).error());
        return CashAccountRow{std::move(*id), *balance};
      },
      account_type);
}

db::DbResult<CreditAccountRow> sale_credit_account_row(db::Connection& conn, const std::string& account_id) {
  return lookup(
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

db::DbResult<bool> sale_invoice_exists(db::Connection& conn, const std::string& invoice_id,
                                       const std::string& invoice_no) {
  return exists(conn, "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 OR invoice_no = ?2);", invoice_id,
                invoice_no);
}

db::DbResult<std::string> sale_variant_template_id(db::Connection& conn, const std::string& variant_id) {
  return lookup(conn,
                "SELECT pv.template_id FROM product_variants pv JOIN products p ON p.id = pv.template_id "
                "WHERE pv.id = ?1;",
                [](const queries::Row& r) { return r.text(0); }, variant_id);
}

db::DbResult<std::int64_t> sale_journal_entry_count(db::Connection& conn) {
  return lookup(conn, "SELECT COUNT(*) FROM journal_entries", [](const queries::Row& r) { return r.integer(0); });
}

}  // namespace pelvaro::sales
