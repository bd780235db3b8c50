/*
 * Writes one statement line for an invoice through post_account_movement, with the side and
 * wording chosen by is_sale.
 */
#include "ledger/invoice_on_account.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/account_movement.hpp"
#include "platform/random_id.hpp"

namespace pelvaro::ledger {

// A sale of 1200 is debit 1200, credit 0, raising the balance; a purchase is the mirror image. The
// invoice's day is the line's date and now its written time.
db::DbResult<void> post_invoice_on_account(db::Connection& conn, const InvoiceOnAccount& in) {
  (void)TRY(post_account_movement(
      conn, {fmt::format("trans-{}-{}", in.now, platform::uuid_prefix(8)), in.account_id, std::string("FATURA"),
             in.is_sale ? in.net : 0, in.is_sale ? 0 : in.net,
             fmt::format("{} No'lu {}", in.invoice_no, in.is_sale ? "Satış Faturası" : "Alış Faturası"),
             in.invoice_id, in.issue_date, in.now}));
  return {};
}

}  // namespace pelvaro::ledger
