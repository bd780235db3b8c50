#pragma once
// The FATURA journal entry of a back-office invoice, posted by the ledger's
// rules: 120.01 / 600.01 / 391.01 for a sale, 153.01 / 191.01 / 320.01 for a
// purchase.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::invoicing {

struct InvoicePostingInput {
  std::string invoice_id;
  std::string invoice_no;
  bool is_sale = true;
  std::string account_id;
  std::int64_t issue_date = 0;
  std::int64_t taxable_total = 0;
  std::int64_t tax_total = 0;
  std::int64_t net_total = 0;
};

// Base amount of the 600.01 / 153.01 line: taxable_total, or net − tax when
// the three totals do not add up.
std::int64_t posting_base_amount(std::int64_t taxable, std::int64_t tax, std::int64_t net);

// Writes the entry "jrn-{invoice id}" and its lines on the writer's
// connection inside the caller's transaction; now stamps the entry. Any
// failing read or insert is returned (the caller rolls back).
[[nodiscard]] db::DbResult<std::string> post_invoice_entry(db::Connection& conn, const InvoicePostingInput& in,
                                                           std::int64_t now);

}  // namespace pelvaro::invoicing
