#pragma once
// The automatic retail invoice of a sale: the approved SALE invoice with one
// line per sold item (the lines adding up to it for net, VAT and gross, as
// the e-Archive document issued for the sale later does), its e-Archive row
// and the balanced SATIS journal entry.
// Written inside the sale's open transaction, after its outbox row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::sales {

// Where the e-Archive verification link of an invoice points.
struct VerificationSettings {
  std::string page_base = "https://earsivportal.efatura.gov.tr";  // scheme and host of the tax authority's page
  std::string seller_tax_number;  // the shop's own VKN or TCKN; empty: the saved seller identity's
};

struct SaleDocumentsInput {
  const SaleRecord& sale;
  std::int64_t net_amount = 0;
  const std::string& warehouse_id;
  const std::string& normalized_method;
  std::int64_t now = 0;
  const VerificationSettings& verification;
};

// One line of a sale's SATIS journal entry.
struct SalePostingLine {
  std::string_view account_code;
  std::string_view account_name;
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::string description;
};

// The lines of a sale's SATIS entry, the one posting rule of a sale whether it
// is booked at the till or invoiced later: the money side by the payment
// method (trimmed, upper-cased: CASH 100.01; CARD, POS, CREDIT_CARD 108.01;
// BANK, QR 102.01; any other 120.01) debited with the net amount, 600.01
// credited with the taxable amount, and 391.01 with the VAT when there is any.
std::vector<SalePostingLine> sale_posting_lines(std::string_view payment_method, std::string_view receipt_no,
                                                std::int64_t net, std::int64_t taxable, std::int64_t vat);

// Best effort: the documents are written in a savepoint, and the first failing
// statement undoes all of them (logged as a warning) while the sale goes on.
// Nothing is written when an invoice with the sale's invoice id, or with its
// receipt number, exists already. The only error returned is one that leaves
// the sale unable to commit cleanly: SQLite ended the transaction itself, or
// the savepoint could not be rolled back.
[[nodiscard]] db::DbResult<void> post_sale_documents(db::Connection& conn, const SaleDocumentsInput& in);

// RFC 3986 percent-encoding of a query value: unreserved characters
// (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view value);

// "{base}/fatura-dogrulama?vkn=…&no=…&ettn=…", values percent-encoded.
std::string verification_url(const VerificationSettings& settings, std::string_view invoice_no,
                             std::string_view invoice_uuid);

}  // namespace pelvaro::sales
