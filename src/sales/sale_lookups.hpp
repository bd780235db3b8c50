#pragma once
// The single-row lookups that the sale transaction runs on the writer's
// connection inside its open transaction. Each answers its typed value or the
// database error ("Query returned no rows" for a keyed lookup without a row,
// "Invalid column type …" for a stored value of the wrong kind); what a
// failure means is the transaction's decision.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::sales {

// The id of the first active warehouse, the default one first, else the oldest.
db::DbResult<std::string> sale_active_warehouse(db::Connection& conn);
db::DbResult<bool> sale_variant_exists(db::Connection& conn, const std::string& variant_id);
db::DbResult<bool> sale_product_exists(db::Connection& conn, const std::string& product_id);

struct CashAccountRow {
  std::string id;
  std::int64_t balance = 0;
};
// The first cash, bank or terminal account of a type, the default one first,
// else the oldest.
db::DbResult<CashAccountRow> sale_default_cash_account(db::Connection& conn, const std::string& account_type);

struct CreditAccountRow {
  std::int64_t current_balance = 0;
  std::int64_t credit_limit = 0;
  std::int64_t is_active = 0;
};
db::DbResult<CreditAccountRow> sale_credit_account_row(db::Connection& conn, const std::string& account_id);

// Whether an invoice with this id or this number is stored.
db::DbResult<bool> sale_invoice_exists(db::Connection& conn, const std::string& invoice_id,
                                       const std::string& invoice_no);
// The model of a variant, when that model is also a product.
db::DbResult<std::string> sale_variant_template_id(db::Connection& conn, const std::string& variant_id);
db::DbResult<std::int64_t> sale_journal_entry_count(db::Connection& conn);

}  // namespace pelvaro::sales
