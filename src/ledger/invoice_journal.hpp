#pragma once
// An invoice's journal entry "jrn-{invoice id}": a saved sales invoice or
// one issued to GİB without an entry yet (120 ← 600 / 391), a saved
// purchase invoice (153 / 191 ← 320), dated on the invoice's day, its lines
// by the event's rule. Runs inside the caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "ledger/posting_rules.hpp"

namespace pelvaro::ledger {

struct InvoiceJournal {
  PostingEvent event = PostingEvent::InvoiceSale;  // InvoiceSale, InvoicePurchase or GibIssue
  std::string invoice_id;
  std::string party_account;  // a chart code
  std::string party_name;     // empty: the chart's name
  std::int64_t net = 0;
  std::int64_t taxable = 0;
  std::int64_t vat = 0;
  std::string invoice_no;  // ends each line's description
  std::string description;
  std::int64_t issue_date = 0;
  std::int64_t now = 0;
};

// Answers the entry's id.
[[nodiscard]] db::DbResult<std::string> post_invoice_journal(db::Connection& conn, const InvoiceJournal& in);

}  // namespace pelvaro::ledger
