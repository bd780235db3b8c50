#pragma once
// A saved invoice on its current account's statement: a "FATURA" line
// "{no} No'lu Satış Faturası" (the account owes the net) or "{no} No'lu Alış
// Faturası" (the shop owes it), dated on the invoice's day. Its journal entry
// is the invoice's own posting. Runs inside the caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct InvoiceOnAccount {
  std::string invoice_id;  // the line's reference
  std::string invoice_no;
  std::string account_id;
  bool is_sale = true;
  std::int64_t net = 0;
  std::int64_t issue_date = 0;
  std::int64_t now = 0;
};

[[nodiscard]] db::DbResult<void> post_invoice_on_account(db::Connection& conn, const InvoiceOnAccount& in);

}  // namespace pelvaro::ledger
