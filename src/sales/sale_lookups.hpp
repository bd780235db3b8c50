#pragma once
// The single-row lookups that the sale transaction runs on the writer's
// connection inside its open transaction. A missing row gives the default
// or none as each lookup says; any other failure (a real SQLite error, an
// unreadable column) comes back as the error, so the sale never records
// stock, money or documents on a guess.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::sales {

// The first active warehouse, the default one first, else the oldest;
// "wh-01" when no warehouse is active.
db::DbResult<std::string> sale_active_warehouse(db::Connection& conn);
db::DbResult<bool> sale_variant_exists(db::Connection& conn, std::string_view variant_id);
db::DbResult<bool> sale_product_exists(db::Connection& conn, std::string_view product_id);

struct CashAccountRow {
  std::string id;
  std::int64_t balance = 0;
};
// The first cash, bank or terminal account of a type, the default one first,
// else the oldest; none when the type has no account.
db::DbResult<std::optional<CashAccountRow>> sale_default_cash_account(db::Connection& conn,
                                                                      std::string_view account_type);

struct CreditAccountRow {
  std::int64_t current_balance = 0;
  std::int64_t credit_limit = 0;
  std::int64_t is_active = 0;
};
// An unknown account is "Query returned no rows".
db::DbResult<CreditAccountRow> sale_credit_account_row(db::Connection& conn, std::string_view account_id);

// Whether an invoice with this id or this number is stored.
db::DbResult<bool> sale_invoice_exists(db::Connection& conn, std::string_view invoice_id,
                                       std::string_view invoice_no);
// The model of a variant when that model is also a product; none otherwise.
db::DbResult<std::optional<std::string>> sale_variant_template_id(db::Connection& conn, std::string_view variant_id);
db::DbResult<std::int64_t> sale_journal_entry_count(db::Connection& conn);

}  // namespace pelvaro::sales
