#pragma once
// Where a till sale's money goes: into the money account of its payment
// method, or onto the customer's current account for a sale on credit. The
// sale's SATIS entry is its retail invoice's (ledger/retail_invoice.hpp).
// Runs inside the caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "ledger/payment_methods.hpp"

namespace pelvaro::ledger {

// The net comes into the default account of the method's kind (else the
// oldest), described by the method's movement text. No account of the kind:
// the sale is refused (missing_money_account_text), nothing written.
[[nodiscard]] db::DbResult<void> post_sale_takings(db::Connection& conn, const PaymentMethod& method,
                                                   const std::string& receipt_no, std::int64_t net, std::int64_t now);

// The customer's current account is charged the net with a "VERESIYE" line
// "Hızlı Satış Fişi - {receipt} (Veresiye)".
[[nodiscard]] db::DbResult<void> post_sale_on_account(db::Connection& conn, const std::string& account_id,
                                                      const std::string& receipt_no, std::int64_t net,
                                                      std::int64_t now);

}  // namespace pelvaro::ledger
